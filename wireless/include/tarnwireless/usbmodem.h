/* USB mobile-broadband modems: one USBModem per attached modem (described by its information
 * file "/tmp/usbmodem.info<id>"), the list of them and the null object that lookups return when
 * nothing matches. Getters report failure through a bool& flag that they set and never clear. */
#ifndef TARNWIRELESS_USBMODEM_H
#define TARNWIRELESS_USBMODEM_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tarnwireless/semaphore.h"

namespace Json {
// A forward declaration is enough here because ReadAPNData takes the JSON value only by reference.
class Value;
}

namespace tarnwireless::usbmodem_lib {

// These two are reached only through the unique_ptr members below, so USBModem's destructor and
// move operations must be defined where both types are complete.
class USBModem_ATIF;
class SerialPort;

/* Net status numbers. */
enum {
    // netStatus_ starts at NET_STATUS_DISCONNECTED until the link state is read.
    NET_STATUS_CONNECTED = 0,
    NET_STATUS_CONNECTING = 1,
    NET_STATUS_RECONNECTING = 2,
    NET_STATUS_DISCONNECTED = 3,
    NET_STATUS_LOST = 4,
};

// USBModem is move-only: it owns its serial port and command set through unique_ptr, and
// USBModemList stores modems by value.
class USBModem {
  public:
    USBModem(unsigned int ifid, const std::string &infoPath);
    virtual ~USBModem();
    // Both moves are noexcept, so std::vector moves modems rather than copying them when it grows,
    // and copying is deleted anyway.
    USBModem(USBModem &&other) noexcept;
    USBModem &operator=(USBModem &&other) noexcept;
    USBModem(const USBModem &) = delete;
    USBModem &operator=(const USBModem &) = delete;

    // USBModemNull overrides these four virtual queries, and a caller tests IsNull on a lookup
    // result instead of checking for a null pointer.
    virtual std::string GetDevId() const;
    virtual bool IsNull() const;
    virtual bool IsInited() const;
    virtual bool IsInfoExist() const;

    unsigned int GetIfid() const;
    bool IsError();
    int IncreaseErrorCounter();
    bool IsUSBModemBusy();
    bool IsNewPlugIn();
    void SetNotNewPlugIn();
    int GetConnectFailedAttempt();

    /* Device model and list. */
    int InitInfo();
    void SetATInterface();
    void UnsetATInterface();
    int AssignConnectNode();
    int AssignQuaryNode();
    int TestATCmd(const std::string &cmd, const std::string &node);
    int TestConfToFile();

    /* AT channel. */
    int OpenFileDevice(const std::string &node);
    void CloseFileDevice();
    int DrainDeviceBuffer();
    int ModemCmd(const std::string &cmd, std::string &reply);

    /* SIM. */
    int UpdateSIMStatus();
    std::string GetPINStatus(bool &err);
    bool IsPINReady(bool &err);
    int GetPINEnable();
    int PINGetEnableProtection();
    int ChangePINEnable(const std::string &pin, bool enable);
    int ChangePIN(const std::string &oldpin, const std::string &newpin);
    int PINSet(const std::string &pin, const std::string &newpin, bool enable);
    int PINUnlock(const std::string &pin);
    int ChangePINWithPUK(const std::string &puk, const std::string &newpin);
    int PUKSet(const std::string &puk, const std::string &newpin);
    int PINGetAttemptRemain();
    int PUKGetAttemptRemain();

    /* Radio and network queries. */
    int GetRSSI();
    int GetSignalQuality(bool &err);
    int SetHardwareFuncLvl(const std::string &level);
    int SetUnsolicitedReports(bool on);
    std::string GetDefaultAPN(bool &err);
    std::string GetDefaultISP(bool &err);
    std::string GetRoaming(bool &err);
    std::string GetIMSI(bool &err);
    std::string GetProductName(bool &err);
    std::string GetVendorName(bool &err);

    /* Dial-up through the outside dialer, link state and routes. */
    int NetConnect();
    int NetDisconnect();
    int UpdateNetStatus();
    int GetLinkStats();
    bool IsNetDisconnected(bool &err);
    std::string GetNetStatus(bool &err);
    int UpdateIP();
    int AssignConnectInfo();
    std::string GetNetIFName(bool &err);
    std::string GetNetLocalIP(bool &err);
    void InsertPPPModules();
    // The seven argument slots are passed in order, and pidFile and logFile are named separately
    // from the arguments.
    int BackgroundExec(const std::string &path, const std::string &a1, const std::string &a2,
                       const std::string &a3, const std::string &a4, const std::string &a5,
                       const std::string &a6, const std::string &a7, const std::string &pidFile,
                       const std::string &logFile);
    int SetDefaultRoute(const std::string &defaultGw);
    int BackupDefaultRoute();
    int RestoreDefaultRoute();

    /* Per-SIM profile. */
    int ResetProfile();
    int SetProfileToDefault();
    int InitProfile();
    int SetProfileWithKey(const std::string &key, const std::string &value);
    std::string GetProfileWithKey(const std::string &key, bool &err);
    int SetProfileAPN(const std::string &value);
    int SetProfilePhone(const std::string &value);
    int SetProfileUsername(const std::string &value);
    int SetProfilePassword(const std::string &value);
    int SetProfileLocation(const std::string &value);
    int SetProfileISP(const std::string &value);
    int SetProfileDefaultGW(const std::string &value);
    std::string GetProfileAPN(bool &err);
    std::string GetProfilePhone(bool &err);
    std::string GetProfileUsername(bool &err);
    std::string GetProfilePassword(bool &err);
    std::string GetProfileLocation(bool &err);
    std::string GetProfileISP(bool &err);
    std::string GetProfileIMSI(bool &err);
    std::string GetProfileDefaultGW(bool &err);
    std::string GetDefaultLocation(bool &err);
    bool ReadAPNData(Json::Value &root);

  protected:
    std::string ReadInfoKey(const char *key) const;
    int SendQuery(const std::string &cmd, std::string &reply);
    // Parses a reply into a value, logging its own failure.
    using ReplyParser = std::function<bool(const std::string &reply, std::string &value)>;
    // Refreshes `cache` from the modem and answers it; while a dial-up holds the line the cached
    // value answers unchanged.
    const std::string &QueryIntoCache(std::string &cache, std::string (USBModem_ATIF::*command)(),
                                      const ReplyParser &parse, bool &err);
    // The flag picks the counter: true for PIN attempts, false for PUK attempts.
    int RemainAttempt(bool pin);
    std::string ProfilePathForIMSI();
    void SetPidFilePath();
    bool DialerRunning();

    unsigned int ifid_;
    int initState_ = 0;
    // 5 is SIM_STATUS_UNDETERMINED in the command-set header, so a new modem starts with its SIM
    // state undetermined.
    int simStatus_ = 5;
    int netStatus_ = NET_STATUS_DISCONNECTED;
    std::string infoPath_;
    std::string connectNode_;
    std::string quaryNode_;
    std::string pidFile_;
    int connectFailedAttempt_ = 0;
    int rssi_ = 0;
    int pinAttempt_ = 0;
    int pukAttempt_ = 0;
    std::string vendorName_;
    std::string productName_;
    std::string imsi_;
    // This is held as text, like the "true" and "false" that ParseRetStringGetRoaming writes, and
    // it starts as "false".
    std::string roaming_ = "false";
    std::string isp_;
    std::string apn_;
    std::string netIfName_;
    std::string localIP_;
    std::string profilePath_;
    // This is the cross-process lock of this modem's AT channel, built from the interface id given
    // to the constructor.
    semaphore::Semaphore semaphore_;
    bool busy_ = false;
    // Every modem starts as newly plugged in, and only SetNotNewPlugIn clears the flag.
    bool newPlugIn_ = true;
    int errorCounter_ = 0;
    std::unique_ptr<SerialPort> modem_;
    std::unique_ptr<USBModem_ATIF> atif_;
};

// USBModemNull changes only the four virtual queries; all other members behave as in USBModem.
class USBModemNull : public USBModem {
  public:
    USBModemNull();
    std::string GetDevId() const override;
    bool IsNull() const override;
    bool IsInited() const override;
    bool IsInfoExist() const override;
};

// The list holds its modems by value in the vector, so a reallocation during Update moves them,
// and any reference taken earlier may then dangle.
class USBModemList : public std::vector<USBModem> {
  public:
    USBModemList();
    virtual ~USBModemList();

    int Update();
    int SearchInfoPath();
    // Both lookups return a reference either into the vector or to the shared nullObject, so the
    // caller must not keep it across a change to the list.
    USBModem &FindUSBModem(int ifid);
    USBModem &FindUSBModem(const std::string &devid);

    // One static instance serves every list, so a caller that changes it through the reference it
    // got changes it for all lookups.
    static USBModemNull nullObject;
};

} // namespace tarnwireless::usbmodem_lib

#endif
