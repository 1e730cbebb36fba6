/* Method calls on the bus (GDBus): a generic client and the client of the USB modem service.
 * Results are return codes; nothing throws. */
#ifndef TARNWIRELESS_DBUS_CLIENT_H
#define TARNWIRELESS_DBUS_CLIENT_H

#include <gio/gio.h>

#include <string>
#include <vector>

namespace tarnwireless::dbus {

class DBusClient {
  public:
    DBusClient(const char *service, const char *path, const char *interface, GBusType bus);
    virtual ~DBusClient();
    DBusClient(const DBusClient &) = delete;
    DBusClient &operator=(const DBusClient &) = delete;

    int NewMessage(const char *method);
    int Append(bool value);
    int Append(const char *value);
    /* 0, or a negative code: the service's error code negated, -1 for other failures. */
    int SendMessage(bool wantReply, int timeoutMs);
    int GetReply(std::string &out);
    int GetReply(std::vector<std::string> &out);

  protected:
    void DropRequest();
    void DropReply();
    // The first value of the pending reply when it has the wanted type (the caller unrefs it),
    // else null with `typeError` logged; the reply is released either way.
    GVariant *TakeFirstReplyValue(const GVariantType *type, const char *typeError);

    std::string service_;
    std::string path_;
    std::string interface_;
    GBusType bus_;
    GDBusConnection *connection_ = nullptr;
    GDBusMessage *request_ = nullptr;
    std::vector<GVariant *> args_;
    GDBusMessage *reply_ = nullptr;
};

class USBModemClient : public DBusClient {
  public:
    USBModemClient();

    int Connect(const std::string &devid);
    int Disconnect(const std::string &devid);
    int SetProfile(const std::string &devid, const std::string &profile);
    int GetUSBModemList(std::string &out);
    int GetUSBModemIfList(std::string &out);
    int GetUSBModem(const std::string &devid, std::string &out);
    int GetProfile(const std::string &devid, std::string &out);
    int UnlockSIM(const std::string &devid, const std::string &pin);
    int SetPIN(const std::string &devid, const std::string &oldpin, const std::string &newpin,
               bool protection);
    int UnlockPIN(const std::string &devid, const std::string &puk, const std::string &pin);
    bool IsServerReady() const;

  private:
    int Call(const char *method, const std::vector<std::string> &args, bool wantReply,
             std::string *out);
};

} // namespace tarnwireless::dbus

#endif
