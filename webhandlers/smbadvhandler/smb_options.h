/* The advanced SMB options: the "global" section of the SMB option file as the page shows it,
 * and the changes a submitted form makes to it. */
#ifndef TARN_SMBADV_SMB_OPTIONS_H
#define TARN_SMBADV_SMB_OPTIONS_H

#include <json/json.h>

#include <optional>
#include <string>
#include <string_view>

#include "tarnsdk/szlist.h"

namespace smbadv {

inline constexpr const char *kOptionFile = "/usr/tarn/etc/smbinfo.conf";
inline constexpr const char *kSection = "global";
inline constexpr const char *kLineFormat = "    %s=%s\n";
inline constexpr int kHashSize = 1024;

/* Owner of a string hash; the SDK may move the block while it grows, through address(). */
class OwnedHash {
  public:
    explicit OwnedHash(int size) : hash_(TLIBCSzHashAlloc(size)) {}
    ~OwnedHash() { TLIBCSzHashFree(hash_); }
    OwnedHash(const OwnedHash &) = delete;
    OwnedHash &operator=(const OwnedHash &) = delete;
    explicit operator bool() const { return hash_ != nullptr; }
    TLIBSZHASH *get() const { return hash_; }
    PTLIBSZHASH *address() { return &hash_; }

  private:
    PTLIBSZHASH hash_;
};

/* The submitted form: a flag is on when its field is present at all. */
struct SmbForm {
    bool enableVetofile = false;
    bool symlink = false;
    bool widelink = false;
    bool msdfs = false;
    bool resetOnZeroVc = false;
    bool dirsort = false;
    std::optional<std::string> loglevel;
    std::optional<std::string> vetofile;
};

/* The page's view of the section; a null hash gives the defaults. */
Json::Value options_to_json(const TLIBSZHASH *global);

enum class FormApply { Unchanged, Changed, Refused, Failed };
/* Applies the form to the section in the hash. Refused when a value cannot be stored (the hash
 * is then left as it was); Failed when the hash cannot grow. */
FormApply apply_form(PTLIBSZHASH *ppGlobal, const SmbForm &form);

} // namespace smbadv

#endif
