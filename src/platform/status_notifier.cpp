#include "platform/status_notifier.hpp"

#include <cstring>
#include <string>

#include "core/best_effort.hpp"

namespace noravel {
namespace {

constexpr const char* kInterface = "org.kde.StatusNotifierItem";

constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

GDBusInterfaceInfo* interface_info() {
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    return node->interfaces[0];
}

GVariant* no_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

}  // namespace

StatusNotifierItem::StatusNotifierItem(StatusNotifierConfig config)
    : config_(std::move(config)), tooltip_(config_.tooltip), cancellable_(g_cancellable_new()) {
    if (!config_.icon_pixmaps) config_.icon_pixmaps.reset(g_variant_ref_sink(no_pixmaps()));
    g_bus_get(G_BUS_TYPE_SESSION, cancellable_.get(), &StatusNotifierItem::on_bus, this);
}

StatusNotifierItem::~StatusNotifierItem() {
    g_cancellable_cancel(cancellable_.get());
    if (watch_id_ != 0) g_bus_unwatch_name(watch_id_);
    if (registration_id_ != 0) g_dbus_connection_unregister_object(connection_.get(), registration_id_);
}

void StatusNotifierItem::on_bus(GObject*, GAsyncResult* result, gpointer self) {
    g_autoptr(GError) error = nullptr;
    GDBusConnection* connection = g_bus_get_finish(result, &error);
    if (connection == nullptr) {
        // Cancelled means the item is gone; no bus means no tray.
        if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) warn_failed("tray: session bus", error->message);
        return;
    }
    static_cast<StatusNotifierItem*>(self)->attach(connection);
}

void StatusNotifierItem::attach(GDBusConnection* connection) {
    connection_.reset(connection);
    static const GDBusInterfaceVTable vtable = {
        &StatusNotifierItem::on_method_call, &StatusNotifierItem::on_get_property, nullptr, {}};
    g_autoptr(GError) error = nullptr;
    registration_id_ = g_dbus_connection_register_object(connection_.get(), kObjectPath, interface_info(), &vtable,
                                                         this, nullptr, &error);
    if (registration_id_ == 0) {
        warn_failed("tray: exporting the item", error ? error->message : "");
        return;
    }
    // Fires now when a watcher is already there, and again whenever one (re)appears.
    watch_id_ = g_bus_watch_name_on_connection(connection_.get(), kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                               &StatusNotifierItem::on_watcher_appeared, nullptr, this, nullptr);
}

void StatusNotifierItem::on_watcher_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self) {
    static_cast<StatusNotifierItem*>(self)->register_with_watcher();
}

void StatusNotifierItem::register_with_watcher() {
    const char* own_name = g_dbus_connection_get_unique_name(connection_.get());
    if (own_name == nullptr) return;
    g_dbus_connection_call(
        connection_.get(), kWatcherName, "/StatusNotifierWatcher", kWatcherName, "RegisterStatusNotifierItem",
        g_variant_new("(s)", own_name), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, cancellable_.get(),
        // An error or a time-out changes nothing for us but is worth a line.
        [](GObject* source, GAsyncResult* res, gpointer) {
            g_autoptr(GError) error = nullptr;
            g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), res, &error);
            if (error != nullptr && !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
                warn_failed("tray: registering with the tray host", error->message);
        },
        nullptr);
}

void StatusNotifierItem::on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                                        GVariant*, GDBusMethodInvocation* invocation, gpointer self) {
    auto* item = static_cast<StatusNotifierItem*>(self);
    // Answer first, so the host never waits on what the click does.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    // Only the primary click acts; the secondary click and ContextMenu belong to the
    // menu, which the host opens from the Menu property; scrolling does nothing.
    if (std::strcmp(method, "Activate") == 0 && item->config_.on_activate) item->config_.on_activate();
}

GVariant* StatusNotifierItem::on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                              const gchar* name, GError** error, gpointer self) {
    auto* item = static_cast<StatusNotifierItem*>(self);
    const std::string p = name;
    if (p == "Category") return g_variant_new_string("ApplicationStatus");
    if (p == "Id") return g_variant_new_string(item->config_.id.c_str());
    if (p == "Title") return g_variant_new_string(item->config_.title.c_str());
    if (p == "Status") return g_variant_new_string("Active");
    if (p == "WindowId") return g_variant_new_int32(0);
    if (p == "IconPixmap") return g_variant_ref(item->config_.icon_pixmaps.get());
    if (p == "OverlayIconPixmap" || p == "AttentionIconPixmap") return no_pixmaps();
    if (p == "IconName" || p == "OverlayIconName" || p == "AttentionIconName" || p == "AttentionMovieName")
        return g_variant_new_string("");
    if (p == "ToolTip") return item->tooltip_variant();
    if (p == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    if (p == "Menu") return g_variant_new_object_path(item->config_.menu_path.c_str());
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", name);
    return nullptr;
}

GVariant* StatusNotifierItem::tooltip_variant() const {
    return g_variant_new("(s@a(iiay)ss)", "", no_pixmaps(), tooltip_.c_str(), "");
}

void StatusNotifierItem::set_tooltip(const std::string& text) {
    // D-Bus strings must be valid UTF-8; the page's text is repaired rather than dropped.
    g_autofree gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
    std::string next = valid;
    if (next == tooltip_) return;
    tooltip_ = std::move(next);
    emit("NewToolTip", nullptr);
}

void StatusNotifierItem::emit(const char* signal, GVariant* args) {
    if (!connection_ || registration_id_ == 0) {
        discard_variant(args);
        return;
    }
    // Queued on the connection's worker: emitting never waits on the bus; it takes `args`.
    g_dbus_connection_emit_signal(connection_.get(), nullptr, kObjectPath, kInterface, signal, args, nullptr);
}

}  // namespace noravel
