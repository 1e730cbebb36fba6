/* AT command sets of the USB modems: the command texts a modem understands and the parsers of
 * its cleaned replies. The generic set follows 3GPP TS 27.007; vendor sets override the slots
 * where their modems differ. Parsers return 0 and write their result, or -1. */
#ifndef TARNWIRELESS_USBMODEM_ATIF_H
#define TARNWIRELESS_USBMODEM_ATIF_H

#include <map>
#include <string>

namespace tarnwireless::usbmodem_lib {

/* SIM status numbers of a parsed "AT+CPIN?" reply. */
enum {
    SIM_STATUS_READY = 0,
    SIM_STATUS_PIN = 1,
    SIM_STATUS_PUK = 2,
    SIM_STATUS_BUSY = 3,
    SIM_STATUS_ERROR = 4,
    SIM_STATUS_UNDETERMINED = 5,
};

class USBModem_ATIF {
  public:
    virtual std::string GetATCommandQuarySIMStatus();
    virtual std::string GetATCommandSetSIMPIN(const std::string &pin);
    virtual std::string GetATCommandSetSIMPUK(const std::string &puk, const std::string &pin);
    virtual std::string GetATCommandChangePINCode(const std::string &oldpin,
                                                  const std::string &newpin);
    virtual std::string GetATCommandChangePINEnable(const std::string &mode,
                                                    const std::string &pin);
    virtual std::string GetATCommandGetPINEnable();
    virtual std::string GetATCommandGetRSSI();
    virtual std::string GetATCommandGetHardwareFuncLvl();
    virtual std::string GetATCommandSetHardwareFuncLvl(const std::string &level);
    virtual std::string GetATCommandGetVendorName();
    virtual std::string GetATCommandGetProductName();
    virtual std::string GetATCommandGetIMSI();
    virtual std::string GetATCommandGetRoaming();
    virtual std::string GetATCommandGetDefaultISP();
    virtual std::string GetATCommandGetDefaultAPN();
    virtual std::string GetATCommandPINPUKAttempt();
    virtual std::string GetATCommandGetUnsolicitedReports();
    virtual std::string GetATCommandSetUnsolicitedReports(bool on);
    virtual int ParseRetStringQuarySIMStatus(const std::string &reply);
    virtual int ParseRetStringGetRSSI(const std::string &reply, std::string &out);
    virtual int ParseRetStringGetRoaming(const std::string &reply, std::string &out);
    virtual int ParseRetStringPINRemainAttempt(const std::string &reply, std::string &out);
    virtual int ParseRetStringPUKRemainAttempt(const std::string &reply, std::string &out);
    virtual int ParseRetStringDefaultISP(const std::string &reply, std::string &out);
    virtual int ParseRetStringDefaultAPN(const std::string &reply, std::string &out);
    virtual int ParseRetStringDefaultFormat(const std::string &reply, std::string &out);
    virtual int ParseRetStringIsOK(const std::string &reply);
    virtual ~USBModem_ATIF();

    /* The command set of a USB vendor id ("12d1", "2001"); the generic one for any other id.
     * The caller owns the result and frees it with DeleteATIF. */
    static USBModem_ATIF *CreateATIF(const std::string &vendorId);
    static void DeleteATIF(USBModem_ATIF *atif);
    static void CreateVendorHash();
    /* The n-th field (from 1) after the reply's first ":", fields split at delim. */
    static int GetLineWithDelim(const std::string &reply, char delim, int n, std::string &out);

  private:
    using Factory = USBModem_ATIF *(*)();
    static std::map<std::string, Factory> vendorTable;
};

class USBModem_ATIF_Huawei : public USBModem_ATIF {
  public:
    std::string GetATCommandPINPUKAttempt() override;
    std::string GetATCommandGetUnsolicitedReports() override;
    std::string GetATCommandSetUnsolicitedReports(bool on) override;
    int ParseRetStringPINRemainAttempt(const std::string &reply, std::string &out) override;
    int ParseRetStringPUKRemainAttempt(const std::string &reply, std::string &out) override;
};

class USBModem_ATIF_DLink : public USBModem_ATIF {
  public:
    std::string GetATCommandSetSIMPIN(const std::string &pin) override;
    std::string GetATCommandSetSIMPUK(const std::string &puk, const std::string &pin) override;
    std::string GetATCommandPINPUKAttempt() override;
    int ParseRetStringPINRemainAttempt(const std::string &reply, std::string &out) override;
    int ParseRetStringPUKRemainAttempt(const std::string &reply, std::string &out) override;
};

USBModem_ATIF *CreateATIFHuawei();
USBModem_ATIF *CreateATIFDLink();

} // namespace tarnwireless::usbmodem_lib

#endif
