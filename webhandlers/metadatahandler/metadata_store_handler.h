/* The metadata store page: where the metadata database lives, moving it between volumes, and
 * the shares marked for indexing. */
#ifndef TARN_METADATA_STORE_HANDLER_H
#define TARN_METADATA_STORE_HANDLER_H

#include "appliance_platform.h"
#include "metadata_store.h"
#include "tarncgi/server_form_handler.h"

namespace TARN::WebManager {

class MetadataStoreFormHandler : public ServerFormHandler {
  public:
    MetadataStoreFormHandler() : ServerFormHandler(nullptr) {}
    void HandleLoadAction() override;
    void HandleApplyAction() override;
    ~MetadataStoreFormHandler() override = default;

  private:
    /* The error recorded by the page, else the success document with the data and shares. */
    void Answer(bool succeeded, int line);

    metadata::AppliancePlatform platform_;
    metadata::MetadataStore store_{platform_};
};

} // namespace TARN::WebManager

#endif
