/* The USB modem pages: PIN and PUK dialogs, the default-route option, the dial-up profile, and
 * connect and disconnect, each one call of the modem service over the bus. */
#ifndef TARN_USBMODEM_HANDLER_H
#define TARN_USBMODEM_HANDLER_H

#include <json/json.h>

#include <string>

#include "tarncgi/server_form_handler.h"
#include "tarncgi/tarn_conf.h"

namespace TARN::WebManager {

class USBModemHandler : public ServerFormHandler {
  public:
    USBModemHandler() : ServerFormHandler(nullptr) {}
    void HandleLoadAction() override;
    void HandleApplyAction() override;
    ~USBModemHandler() override = default;

  private:
    bool LoadModem(const std::string &target, Json::Value &modem);
    bool LoadProfile(const std::string &target, Json::Value &profile);
    void ApplyPin(const std::string &target);
    void ApplyUnlock(const std::string &target);
    void ApplyPuk(const std::string &target);
    void ApplyProfile(const std::string &target);
    /* Answers a call's result: success when not negative; -2 (refused by the SIM) as the form
     * error of the dialog. */
    void ReportPinResult(int result, const char *errKey);
    void ReportSent(int result);

    TarnConf conf_;
};

} // namespace TARN::WebManager

#endif
