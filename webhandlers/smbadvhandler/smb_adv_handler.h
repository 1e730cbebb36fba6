/* The SMB advanced options page: load and apply of the options, and clearing of the caches. */
#ifndef TARN_SMBADV_SMB_ADV_HANDLER_H
#define TARN_SMBADV_SMB_ADV_HANDLER_H

#include <json/json.h>

#include "tarncgi/server_form_handler.h"

class SMBAdvOptServiceFormHandler : public ServerFormHandler {
  public:
    SMBAdvOptServiceFormHandler() : ServerFormHandler(nullptr) {}
    int Process() override;
    void HandleLoadAction() override {}
    void HandleApplyAction() override {}
    ~SMBAdvOptServiceFormHandler() override = default;

  private:
    static Json::Value LoadData();
    static bool SaveData();
};

#endif
