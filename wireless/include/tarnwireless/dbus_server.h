/* A name-owning bus server (GDBus) with a GLib main loop, and the USB modem service on it. */
#ifndef TARNWIRELESS_DBUS_SERVER_H
#define TARNWIRELESS_DBUS_SERVER_H

#include <gio/gio.h>

#include <string>

#include "tarnwireless/usbmodem.h"

namespace tarnwireless::dbus {

class DBusServer {
  public:
    DBusServer(const char *name, const char *path, GBusType bus);
    virtual ~DBusServer();
    DBusServer(const DBusServer &) = delete;
    DBusServer &operator=(const DBusServer &) = delete;

    /* Takes the name (primary owner only) and registers the object's interface at the path:
       1 registered, 0 failed. */
    int initialize(GDBusInterfaceInfo *info, const GDBusInterfaceVTable *vtable, GObject *object);
    virtual void StartLoop();
    virtual void QuitLoop();

    std::string GetConnectionName() const;
    std::string GetBusName() const;
    std::string GetPath() const;
    std::string GetInterface() const;

  protected:
    /* Takes the object off the bus (before its owner frees it). */
    void Unregister();

    GMainLoop *loop_ = nullptr;
    GDBusProxy *busProxy_ = nullptr;
    GDBusConnection *connection_ = nullptr;
    GBusType bus_;
    std::string name_;
    std::string path_;
    guint registration_ = 0;
};

/* The service object: a GObject of type "USBModemObject" holding the modem list. */
struct USBModemObject;

class USBModemServer : public DBusServer {
  public:
    USBModemServer();
    ~USBModemServer() override;

    int Initialize();
    usbmodem_lib::USBModemList &GetList();

  private:
    USBModemObject *object_;
};

} // namespace tarnwireless::dbus

#endif
