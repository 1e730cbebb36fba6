/* The metadata store page's requests: the share listing, the poll of a move in progress, and the
 * store choice with the move it may start. Answers are built here; writing them is the
 * handler's. */
#ifndef TARN_METADATA_STORE_H
#define TARN_METADATA_STORE_H

#include <json/json.h>

#include <functional>
#include <optional>
#include <string>

#include "metadata_platform.h"

namespace metadata {

inline constexpr std::uint64_t kMinStoreBytes = 73400320;

struct FormError {
    std::string section;
    std::string key;
};

/* A request field by name, nothing when absent. */
using FieldReader = std::function<std::optional<std::string>(const char *)>;

class MetadataStore {
  public:
    explicit MetadataStore(MetadataPlatform &platform) : platform_(platform) {}

    /* Load: false with the error set when the answer is an error. */
    bool Load(const FieldReader &field);
    /* Apply: false with the error set when the answer is an error. */
    bool Apply(const FieldReader &field);

    Json::Value data{Json::objectValue};
    Json::Value shares{Json::arrayValue};
    std::optional<FormError> error;

  private:
    bool PollCheck(std::string &status);
    bool LoadData();
    bool EnumDependServices();
    bool LoadShares();
    bool SaveStore(const FieldReader &field);
    bool Fail(const char *section, const char *key);
    bool ManageMode(std::string &mode);

    MetadataPlatform &platform_;
    std::string currentVolume_;
};

} // namespace metadata

#endif
