// A bus server: its own connection, the bus daemon's proxy, name request and main loop.
#include "tarnwireless/dbus_server.h"

#include "tarnsdk/error.h"
#include "usbmodem_bus.h"

namespace tarnwireless::dbus {

namespace {
// This is the RequestName reply that means the name now belongs to this connection; initialize
// accepts no other reply.
constexpr guint32 kPrimaryOwner = 1; /* DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER */
}

// A null name or path becomes an empty string. A failure in any step below is only logged, and
// initialize later refuses to run while busProxy_ is null.
DBusServer::DBusServer(const char *name, const char *path, GBusType bus)
    : bus_(bus), name_(name != nullptr ? name : ""), path_(path != nullptr ? path : "") {
    GError *error = nullptr;
    // Resolves the bus address and opens a private connection to it instead of the process-wide
    // shared one. The message-bus flag makes GIO register with the daemon, so the connection gets
    // a unique name.
    gchar *address = g_dbus_address_get_for_bus_sync(bus, nullptr, &error);
    if (address != nullptr) {
        connection_ = g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        g_free(address);
    }
    if (connection_ != nullptr) {
        // Without this, the bus closing the connection would end the whole process.
        g_dbus_connection_set_exit_on_close(connection_, FALSE);
        // The proxy talks to the bus daemon itself and is used only for RequestName, so its
        // properties are not loaded. One error slot serves both steps, since each step runs only
        // after the previous one succeeded.
        busProxy_ = g_dbus_proxy_new_sync(connection_, G_DBUS_PROXY_FLAGS_DO_NOT_LOAD_PROPERTIES,
                                          nullptr, kBusDaemonName, kBusDaemonPath,
                                          kBusDaemonInterface, nullptr, &error);
    }
    if (connection_ == nullptr || busProxy_ == nullptr) {
        TLIBC_LOG_ERR("Failed to get bus connection");
    }
    g_clear_error(&error);
}

// Zeroing registration_ makes repeated calls harmless, so a subclass destructor may call this
// before the base destructor calls it again.
void DBusServer::Unregister() {
    if (registration_ != 0) {
        g_dbus_connection_unregister_object(connection_, registration_);
        registration_ = 0;
    }
}

DBusServer::~DBusServer() {
    Unregister();
    if (busProxy_ != nullptr) {
        g_object_unref(busProxy_);
    }
    if (connection_ != nullptr) {
        g_dbus_connection_close_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
    }
}

// Returns 1 once the name is owned and the object is exported at path_, otherwise 0 after logging.
// The name is requested before the export, so a refused name exports nothing.
int DBusServer::initialize(GDBusInterfaceInfo *info, const GDBusInterfaceVTable *vtable,
                           GObject *object) {
    if (busProxy_ == nullptr || info == nullptr || vtable == nullptr) {
        return 0;
    }
    GError *error = nullptr;
    // Flags 0 neither replace a current owner nor refuse to queue. The -1 timeout uses the proxy
    // default.
    GVariant *reply =
        g_dbus_proxy_call_sync(busProxy_, "RequestName", g_variant_new("(su)", name_.c_str(), 0u),
                               G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (reply == nullptr) {
        TLIBC_LOG_ERR("Failed to acquire %s: %s", name_.c_str(), error->message);
        g_clear_error(&error);
        return 0;
    }
    guint32 answer = 0;
    g_variant_get(reply, "(u)", &answer);
    g_variant_unref(reply);
    if (answer != kPrimaryOwner) {
        // Queued behind another owner, or already ours: either way calls do not reach us now.
        TLIBC_LOG_ERR("Failed to acquire %s: %s", name_.c_str(), "not the primary owner");
        return 0;
    }
    registration_ = g_dbus_connection_register_object(connection_, path_.c_str(), info, vtable,
                                                      object, nullptr, &error);
    if (registration_ == 0) {
        TLIBC_LOG_ERR("Failed to acquire %s: %s", name_.c_str(), error->message);
        g_clear_error(&error);
        return 0;
    }
    return 1;
}

// Blocks on the default main context until QuitLoop is called. loop_ is set before the run, so a
// QuitLoop from a method handler can stop it, and a nested call returns at once.
void DBusServer::StartLoop() {
    if (loop_ != nullptr) {
        return;
    }
    loop_ = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop_);
    g_main_loop_unref(loop_);
    loop_ = nullptr;
}

void DBusServer::QuitLoop() {
    if (loop_ != nullptr) {
        g_main_loop_quit(loop_);
    }
}

std::string DBusServer::GetConnectionName() const {
    const gchar *unique =
        connection_ != nullptr ? g_dbus_connection_get_unique_name(connection_) : nullptr;
    return unique != nullptr ? unique : "";
}

// The proxy is bound to the bus daemon, so this getter and the next two report the daemon's
// coordinates, not name_ or path_.
std::string DBusServer::GetBusName() const {
    const gchar *name = busProxy_ != nullptr ? g_dbus_proxy_get_name(busProxy_) : nullptr;
    return name != nullptr ? name : "";
}

std::string DBusServer::GetPath() const {
    const gchar *path = busProxy_ != nullptr ? g_dbus_proxy_get_object_path(busProxy_) : nullptr;
    return path != nullptr ? path : "";
}

std::string DBusServer::GetInterface() const {
    const gchar *name = busProxy_ != nullptr ? g_dbus_proxy_get_interface_name(busProxy_) : nullptr;
    return name != nullptr ? name : "";
}

} // namespace tarnwireless::dbus
