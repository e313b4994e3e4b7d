// A StatusNotifierItem on the session bus: the tray icon that desktops and panels draw.
// Left click arrives as Activate; the menu is a dbusmenu object on the same connection.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

#include "platform/gobject_ptr.hpp"

namespace noravel {

struct StatusNotifierConfig {
    std::string id;
    std::string title;
    std::string tooltip;
    std::string menu_path;              // object path of the dbusmenu server
    GVariantPtr icon_pixmaps;           // a(iiay), none when empty
    std::function<void()> on_activate;  // primary click on the icon
};

// Every bus call is asynchronous with a time-out: a watcher that is missing, errs or
// never answers leaves the application running as if there were no tray. Re-registers
// whenever a watcher appears. Main thread only.
class StatusNotifierItem {
public:
    static constexpr const char* kObjectPath = "/StatusNotifierItem";
    static constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
    static constexpr int kCallTimeoutMs = 5000;

    explicit StatusNotifierItem(StatusNotifierConfig config);
    ~StatusNotifierItem();
    StatusNotifierItem(const StatusNotifierItem&) = delete;
    StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

    void set_tooltip(const std::string& text);
    const std::string& tooltip() const { return tooltip_; }

private:
    static void on_bus(GObject*, GAsyncResult*, gpointer);
    static void on_watcher_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer);
    static void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                               GDBusMethodInvocation*, gpointer);
    static GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GError**,
                                     gpointer);
    void attach(GDBusConnection* connection);  // takes the reference
    void register_with_watcher();
    void emit(const char* signal, GVariant* args);
    GVariant* tooltip_variant() const;

    StatusNotifierConfig config_;
    std::string tooltip_;
    GObjectPtr<GCancellable> cancellable_;
    GObjectPtr<GDBusConnection> connection_;
    guint registration_id_ = 0;
    guint watch_id_ = 0;
};

}  // namespace noravel
