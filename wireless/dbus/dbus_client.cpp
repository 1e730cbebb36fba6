// A generic method-call client on its own bus connection.
#include "tarnwireless/dbus_client.h"

#include <memory>

#include "tarnsdk/error.h"
#include "usbmodem_bus.h"

namespace tarnwireless::dbus {

namespace {

// Opens a private connection from the bus address rather than a shared one. The
// MESSAGE_BUS_CONNECTION flag registers it with the bus daemon. Returns null on failure, and the
// error is discarded.
GDBusConnection *ConnectToBus(GBusType bus) {
    GError *error = nullptr;
    gchar *address = g_dbus_address_get_for_bus_sync(bus, nullptr, &error);
    GDBusConnection *connection = nullptr;
    if (address != nullptr) {
        connection = g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        g_free(address);
    }
    g_clear_error(&error);
    return connection;
}

} // namespace

// Null names become empty strings, which NewMessage later refuses as an interface name or object
// path.
DBusClient::DBusClient(const char *service, const char *path, const char *interface, GBusType bus)
    : service_(service != nullptr ? service : ""), path_(path != nullptr ? path : ""),
      interface_(interface != nullptr ? interface : ""), bus_(bus) {
    // A failed connection is only logged here; NewMessage and SendMessage then return -1.
    connection_ = ConnectToBus(bus);
    if (connection_ == nullptr) {
        TLIBC_LOG_ERR("Failed to get bus connection");
    }
}

DBusClient::~DBusClient() {
    // The request, its arguments and any reply are released before the connection is closed and
    // unreferenced.
    DropRequest();
    DropReply();
    if (connection_ != nullptr) {
        g_dbus_connection_close_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
    }
}

void DBusClient::DropRequest() {
    if (request_ != nullptr) {
        g_object_unref(request_);
        request_ = nullptr;
    }
    // Each entry in args_ holds one reference taken in Append.
    for (GVariant *arg : args_) {
        g_variant_unref(arg);
    }
    args_.clear();
}

void DBusClient::DropReply() {
    if (reply_ != nullptr) {
        g_object_unref(reply_);
        reply_ = nullptr;
    }
}

// Discards any earlier request and its arguments, so each call follows the order NewMessage, then
// Append for each argument, then SendMessage, and GetReply only when a reply was wanted.
int DBusClient::NewMessage(const char *method) {
    if (method == nullptr) {
        TLIBC_LOG_ERR("Method name is null");
        return -1;
    }
    if (connection_ == nullptr) {
        return -1;
    }
    DropRequest();
    // The names are checked here because GLib's message constructor does not accept invalid
    // member, interface or path names.
    if (!g_dbus_is_member_name(method) || !g_dbus_is_interface_name(interface_.c_str()) ||
        !g_variant_is_object_path(path_.c_str())) {
        TLIBC_LOG_ERR("Failed to create message (%s)", method);
        return -1;
    }
    request_ =
        g_dbus_message_new_method_call(service_.c_str(), path_.c_str(), interface_.c_str(), method);
    if (request_ == nullptr) {
        TLIBC_LOG_ERR("Failed to create message (%s)", method);
        return -1;
    }
    return 0;
}

int DBusClient::Append(bool value) {
    if (request_ == nullptr) {
        TLIBC_LOG_ERR("Message is null");
        return -1;
    }
    // Sinking the floating value gives args_ a reference of its own, which DropRequest releases
    // later.
    args_.push_back(g_variant_ref_sink(g_variant_new_boolean(value)));
    return 0;
}

int DBusClient::Append(const char *value) {
    if (request_ == nullptr) {
        TLIBC_LOG_ERR("Message is null");
        return -1;
    }
    // GVariant strings must be valid UTF-8, so other text is refused here rather than passed to
    // GLib.
    if (value == nullptr || !g_utf8_validate(value, -1, nullptr)) {
        TLIBC_LOG_ERR("Failed to append args (string:%s)", value != nullptr ? "<not UTF-8>" : "");
        return -1;
    }
    args_.push_back(g_variant_ref_sink(g_variant_new_string(value)));
    return 0;
}

int DBusClient::SendMessage(bool wantReply, int timeoutMs) {
    // Any earlier reply is dropped even when this send fails, so GetReply never reads a stale
    // answer.
    DropReply();
    if (request_ == nullptr || connection_ == nullptr) {
        TLIBC_LOG_ERR("Message is null");
        return -1;
    }
    // The tuple takes its own references to the arguments, and args_ keeps its references too. For
    // example, Append(true) followed by Append("x") gives a body of type (bs).
    g_dbus_message_set_body(request_, g_variant_new_tuple(args_.data(), args_.size()));
    GError *error = nullptr;
    if (!wantReply) {
        // The flush writes the message out before returning, which matters when the caller is
        // about to exit. The result is 0 even when no service owns the name.
        g_dbus_message_set_flags(request_, G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED);
        bool sent = g_dbus_connection_send_message(
                        connection_, request_, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, &error) &&
                    g_dbus_connection_flush_sync(connection_, nullptr, &error);
        g_clear_error(&error);
        if (!sent) {
            TLIBC_LOG_ERR("Failed to send message");
            return -1;
        }
        return 0;
    }
    // timeoutMs is GLib's timeout: -1 means GLib's default wait.
    reply_ = g_dbus_connection_send_message_with_reply_sync(
        connection_, request_, G_DBUS_SEND_MESSAGE_FLAGS_NONE, timeoutMs, nullptr, nullptr, &error);
    if (reply_ == nullptr) {
        TLIBC_LOG_ERR("Failed to send message: %s (%d)", error != nullptr ? error->message : "",
                      -1);
        g_clear_error(&error);
        return -1;
    }
    // A normal reply stays in reply_ until GetReply takes it.
    if (g_dbus_message_get_message_type(reply_) != G_DBUS_MESSAGE_TYPE_ERROR) {
        return 0;
    }
    const gchar *name = g_dbus_message_get_error_name(reply_);
    int code = CodeOfErrorName(name != nullptr ? name : "");
    // An error name that CodeOfErrorName maps to 2 gives -2. A name it maps to 0 or below gives
    // -1.
    int result = code > 0 ? -code : -1;
    const gchar *text = "";
    GVariant *body = g_dbus_message_get_body(reply_);
    // The borrowed text belongs to the reply, so it is logged before DropReply frees the reply.
    if (body != nullptr && g_variant_is_of_type(body, G_VARIANT_TYPE("(s)"))) {
        g_variant_get(body, "(&s)", &text);
    }
    TLIBC_LOG_ERR("Failed to send message: %s (%d)", text, result);
    DropReply();
    return result;
}

namespace {
// Lets VariantPtr release the reference that TakeFirstReplyValue hands over.
struct VariantUnref {
    void operator()(GVariant *value) const { g_variant_unref(value); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;
} // namespace

// Returns a new reference to the reply's first value that the caller owns, or null when that value
// is missing or of another type. The reply is dropped either way, so each SendMessage supports
// only one GetReply, and a second call logs "Reply message is null".
GVariant *DBusClient::TakeFirstReplyValue(const GVariantType *type, const char *typeError) {
    if (reply_ == nullptr) {
        TLIBC_LOG_ERR("Reply message is null");
        return nullptr;
    }
    GVariant *body = g_dbus_message_get_body(reply_);
    GVariant *first = nullptr;
    if (body != nullptr && g_variant_n_children(body) >= 1) {
        first = g_variant_get_child_value(body, 0);
        if (!g_variant_is_of_type(first, type)) {
            g_variant_unref(first);
            first = nullptr;
        }
    }
    if (first == nullptr) {
        TLIBC_LOG_ERR("%s", typeError);
    }
    DropReply();
    return first;
}

int DBusClient::GetReply(std::string &out) {
    VariantPtr value(TakeFirstReplyValue(G_VARIANT_TYPE_STRING, "Replied value is not a string"));
    if (!value) {
        return -1;
    }
    // The string is copied out before VariantPtr releases the value that holds it.
    out = g_variant_get_string(value.get(), nullptr);
    return 0;
}

int DBusClient::GetReply(std::vector<std::string> &out) {
    VariantPtr value(
        TakeFirstReplyValue(G_VARIANT_TYPE_STRING_ARRAY, "Replied value is not an array "));
    if (!value) {
        return -1;
    }
    out.clear();
    gsize count = 0;
    // The array only points into the variant: g_free releases the array, while the strings
    // themselves stay owned by the value.
    const gchar **items = g_variant_get_strv(value.get(), &count);
    for (gsize i = 0; i < count; ++i) {
        out.emplace_back(items[i]);
    }
    g_free(items);
    return 0;
}

} // namespace tarnwireless::dbus
