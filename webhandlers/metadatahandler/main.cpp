/*
 * Program entry point: processes one metadata store form request through its handler, then exits.
 */
#include "metadata_store_handler.h"

int main() {
    TARN::WebManager::MetadataStoreFormHandler handler;
    handler.Process();
    return 0;
}
