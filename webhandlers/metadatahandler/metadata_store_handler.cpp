/*
 * Serves the metadata store page's load and apply requests. Each hands MetadataStore a reader of
 * request fields, then Answer either reports the store's recorded error or writes the success
 * document holding the store's data and shares.
 */
#include "metadata_store_handler.h"

#include "tarncgi/web_man.h"

namespace TARN::WebManager {

namespace {

// An absent field comes back as nothing rather than an empty string, so the store can tell a
// missing field from a blank one.
std::optional<std::string> request_field(const char *name) {
    const char *value = WebMan::In(name, nullptr);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

} // namespace

void MetadataStoreFormHandler::Answer(bool succeeded, int line) {
    if (!succeeded) {
        // Without a store error, only the generic error report is written.
        if (store_.error) {
            SetFormErrInfo(store_.error->section.c_str(), store_.error->key.c_str(), line);
        }
        ReportError();
        return;
    }
    Json::Value body(Json::objectValue);
    body["success"] = true;
    body["data"] = store_.data;
    body["shares"] = store_.shares;
    WebMan::WriteHeader("text/plain; charset=\"UTF-8\"");
    WebMan::WriteBody(body);
}

void MetadataStoreFormHandler::HandleLoadAction() {
    Answer(store_.Load(request_field), __LINE__);
}

void MetadataStoreFormHandler::HandleApplyAction() {
    // Apply also ends as an error when the handler already holds a form error, even if the store
    // reported success.
    Answer(store_.Apply(request_field) && !HasFormErr(), __LINE__);
}

} // namespace TARN::WebManager
