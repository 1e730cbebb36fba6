// The USB modem service: the GObject type "USBModemObject" that carries the modem list, its
// introspection data and the dispatch of method calls.
#include <glib-object.h>

#include "tarnsdk/error.h"
#include "tarnwireless/dbus_server.h"
#include "usbmodem_bus.h"
#include "usbmodem_methods.h"

namespace tarnwireless::dbus {

// This is the GObject instance layout, and parent must stay first so GLib can cast between GObject
// and this struct. list is created in instance init and deleted in finalize.
struct USBModemObject {
    GObject parent;
    usbmodem_lib::USBModemList *list;
};

namespace {

struct USBModemObjectClass {
    GObjectClass parent;
};

constexpr const char *kIntrospection = R"(<node>
  <interface name="com.tarnovel.usbmodem">
    <method name="Connect"><arg name="devid" type="s" direction="in"/></method>
    <method name="Disconnect"><arg name="devid" type="s" direction="in"/></method>
    <method name="GetUSBModemList">
      <arg name="usbmodem_list" type="s" direction="out"/>
    </method>
    <method name="GetUSBModem">
      <arg name="devid" type="s" direction="in"/>
      <arg name="usbmodem" type="s" direction="out"/>
    </method>
    <method name="UnlockSIM">
      <arg name="devid" type="s" direction="in"/>
      <arg name="pin" type="s" direction="in"/>
    </method>
    <method name="SetPIN">
      <arg name="devid" type="s" direction="in"/>
      <arg name="oldpin" type="s" direction="in"/>
      <arg name="newpin" type="s" direction="in"/>
      <arg name="protection" type="b" direction="in"/>
    </method>
    <method name="GetProfile">
      <arg name="devid" type="s" direction="in"/>
      <arg name="profile" type="s" direction="out"/>
    </method>
    <method name="SetProfile">
      <arg name="devid" type="s" direction="in"/>
      <arg name="profile" type="s" direction="in"/>
    </method>
    <method name="UnlockPIN">
      <arg name="devid" type="s" direction="in"/>
      <arg name="puk" type="s" direction="in"/>
      <arg name="pin" type="s" direction="in"/>
    </method>
    <method name="GetUSBModemIfList">
      <arg name="usbmodem_if_list" type="s" direction="out"/>
    </method>
  </interface>
</node>)";

// Frees the list, then chains to the parent class finalize, which GObject requires to release the
// instance.
void usb_modem_object_finalize(GObject *object) {
    delete reinterpret_cast<USBModemObject *>(object)->list;
    G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
}

void usb_modem_object_class_init(gpointer klass, gpointer) {
    G_OBJECT_CLASS(klass)->finalize = usb_modem_object_finalize;
}

void usb_modem_object_init(GTypeInstance *instance, gpointer) {
    // With nothrow, a failed allocation leaves list null, and Initialize then refuses to export.
    reinterpret_cast<USBModemObject *>(instance)->list =
        new (std::nothrow) usbmodem_lib::USBModemList();
}

// Registers the type on first use; g_once_init_enter makes concurrent first calls register it only
// once.
GType usb_modem_object_get_type() {
    static gsize type = 0;
    if (g_once_init_enter(&type)) {
        GType registered = g_type_register_static_simple(
            G_TYPE_OBJECT, "USBModemObject", sizeof(USBModemObjectClass),
            usb_modem_object_class_init, sizeof(USBModemObject), usb_modem_object_init,
            static_cast<GTypeFlags>(0));
        g_once_init_leave(&type, registered);
    }
    return static_cast<GType>(type);
}

void HandleMethodCall(GDBusConnection *, const gchar *, const gchar *, const gchar *,
                      const gchar *method, GVariant *params, GDBusMethodInvocation *invocation,
                      gpointer userData) {
    // userData is the object that Initialize handed to initialize, and so to the object
    // registration.
    auto *object = static_cast<USBModemObject *>(userData);
    MethodOutcome outcome =
        RunUSBModemMethod(object != nullptr ? object->list : nullptr, method, params);
    // A failure becomes a bus error whose name carries the code. A text result becomes a
    // one-string tuple. Otherwise an empty reply is sent, which matches the methods that have no
    // out argument.
    if (outcome.failed) {
        g_dbus_method_invocation_return_dbus_error(
            invocation, ErrorNameOfCode(outcome.code).c_str(), outcome.error.c_str());
    } else if (outcome.hasText) {
        g_dbus_method_invocation_return_value(invocation,
                                              g_variant_new("(s)", outcome.text.c_str()));
    } else {
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }
}

// Only method calls are handled; the interface has no properties, so the get and set slots are
// null.
const GDBusInterfaceVTable kVTable = {HandleMethodCall, nullptr, nullptr, {}};

GDBusNodeInfo *IntrospectionData() {
    // Parsed once on the first call and kept for the life of the process. Malformed XML would give
    // null, with no error detail because no error is requested.
    static GDBusNodeInfo *node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    return node;
}

} // namespace

USBModemServer::USBModemServer()
    : DBusServer(kUSBModemService, kUSBModemPath, G_BUS_TYPE_SESSION),
      object_(static_cast<USBModemObject *>(g_object_new(usb_modem_object_get_type(), nullptr))) {}

USBModemServer::~USBModemServer() {
    // Unregisters before releasing the object, so no call can be dispatched to it while it is
    // finalized. The later Unregister in the base destructor then does nothing.
    Unregister();
    g_object_unref(object_);
}

int USBModemServer::Initialize() {
    GDBusNodeInfo *node = IntrospectionData();
    if (node == nullptr || object_->list == nullptr) {
        return 0;
    }
    // The introspection holds a single interface, so index 0 is the modem interface.
    return initialize(node->interfaces[0], &kVTable, G_OBJECT(object_));
}

usbmodem_lib::USBModemList &USBModemServer::GetList() {
    // Precondition: the list was allocated, which Initialize checks.
    return *object_->list;
}

} // namespace tarnwireless::dbus
