#include "platform/tray.hpp"

#include <libdbusmenu-glib/dbusmenu-glib.h>

#include <algorithm>
#include <stdexcept>

#include "platform/app_config.hpp"
#include "platform/app_icon.hpp"
#include "platform/main_thread.hpp"
#include "platform/status_notifier.hpp"

namespace noravel {
namespace {

void on_item_activated(DbusmenuMenuitem* item, guint, gpointer tray) {
    const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "noravel-id"));
    if (id != nullptr) static_cast<Tray*>(tray)->activate_menu_item(id);
}

constexpr std::int64_t kLongestTooltipWaitMs = 60'000;

bool on_screen(GtkWindow* window) {
    if (!gtk_widget_get_visible(GTK_WIDGET(window))) return false;
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    if (gdk == nullptr) return false;
    return (gdk_window_get_state(gdk) & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN)) == 0;
}

}  // namespace

const std::vector<TrayMenuEntry>& tray_menu_entries() {
    // One entry a line, whatever fits on one.
    // clang-format off
    static const std::vector<TrayMenuEntry> entries = {
        {"show", "إظهار نورافل"},
        {"stop", "إيقاف الأذان"},
        {"mute", "كتم الأذان القادم"},
        {"", ""},
        {"quit", "خروج"},
    };
    // clang-format on
    return entries;
}

Tray::Tray(TrayActions actions) : actions_(std::move(actions)), alive_(std::make_shared<bool>(true)) {
    if (!install_app_icon()) throw std::runtime_error("app icon");

    GObjectPtr<DbusmenuMenuitem> root(dbusmenu_menuitem_new());
    for (const auto& entry : tray_menu_entries()) {
        // The menu takes a reference of its own; this one ends with the loop's turn.
        GObjectPtr<DbusmenuMenuitem> owned(dbusmenu_menuitem_new());
        DbusmenuMenuitem* item = owned.get();
        if (entry.id.empty()) {
            dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_TYPE, DBUSMENU_CLIENT_TYPES_SEPARATOR);
        } else {
            dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL, entry.label.c_str());
            dbusmenu_menuitem_property_set_bool(item, DBUSMENU_MENUITEM_PROP_ENABLED, entry.id != "stop");
            if (entry.id == "stop") stop_item_ = item;
            g_object_set_data_full(G_OBJECT(item), "noravel-id", g_strdup(entry.id.c_str()), g_free);
            g_signal_connect(item, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(on_item_activated), this);
        }
        dbusmenu_menuitem_child_append(root.get(), item);
    }
    menu_server_.reset(dbusmenu_server_new(kMenuPath));
    dbusmenu_server_set_root(menu_server_.get(), root.get());
    root_ = root.get();
    stop_recitation_item_.reset(dbusmenu_menuitem_new());
    DbusmenuMenuitem* stop_recitation = stop_recitation_item_.get();
    dbusmenu_menuitem_property_set(stop_recitation, DBUSMENU_MENUITEM_PROP_LABEL, kStopRecitationLabel);
    g_object_set_data_full(G_OBJECT(stop_recitation), "noravel-id", g_strdup(kStopRecitationId), g_free);
    g_signal_connect(stop_recitation, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(on_item_activated), this);
    // Every text is Arabic: the host lays the menu out right to left.
    dbusmenu_server_set_text_direction(menu_server_.get(), DBUSMENU_TEXT_DIRECTION_RTL);

    StatusNotifierConfig config;
    config.id = kAppId;
    config.title = kTitle;
    config.tooltip = kInitialTooltip;
    config.menu_path = kMenuPath;
    config.icon_pixmaps.reset(g_variant_ref_sink(tray_icon_pixmaps()));
    config.on_activate = [this] {
        if (actions_.toggle_window) actions_.toggle_window();
    };
    item_ = std::make_unique<StatusNotifierItem>(std::move(config));
}

Tray::~Tray() {
    *alive_ = false;
    if (tooltip_timer_ != 0) g_source_remove(tooltip_timer_);
    // The item goes off the bus before its menu.
    item_.reset();
}

void Tray::set_tooltip(TooltipPlan plan) {
    std::weak_ptr<bool> alive = alive_;
    run_on_main([this, alive, plan = std::move(plan)]() mutable {
        auto still = alive.lock();
        if (!still || !*still) return;
        tooltip_plan_ = std::move(plan);
        show_due_tooltip();
    });
}

void Tray::show_due_tooltip() {
    if (tooltip_timer_ != 0) g_source_remove(tooltip_timer_);
    tooltip_timer_ = 0;
    const std::int64_t now = g_get_real_time() / 1000;
    static const std::string out_of_date = kInitialTooltip;
    const std::string& text = tooltip_plan_.text_at(now, out_of_date);
    item_->set_tooltip(recitation_.empty() ? text : text + "\n" + recitation_);
    const auto next = tooltip_plan_.next_change_after(now);
    if (!next) return;
    // The timer runs on the monotonic clock; waking at least once a minute puts the right
    // text back soon after the system clock is set or the machine resumes from sleep.
    const auto wait = static_cast<guint>(std::min<std::int64_t>(*next - now, kLongestTooltipWaitMs));
    tooltip_timer_ = g_timeout_add(
        wait,
        [](gpointer self) -> gboolean {
            auto* tray = static_cast<Tray*>(self);
            tray->tooltip_timer_ = 0;
            tray->show_due_tooltip();
            return G_SOURCE_REMOVE;
        },
        this);
}

void Tray::set_adhan_playing(bool playing) {
    std::weak_ptr<bool> alive = alive_;
    run_on_main([this, alive, playing] {
        auto still = alive.lock();
        if (still && *still && stop_item_ != nullptr)
            dbusmenu_menuitem_property_set_bool(stop_item_, DBUSMENU_MENUITEM_PROP_ENABLED, playing);
    });
}

void Tray::set_recitation(std::string text) {
    std::weak_ptr<bool> alive = alive_;
    run_on_main([this, alive, text = std::move(text)]() mutable {
        auto still = alive.lock();
        if (!still || !*still || text == recitation_) return;
        show_stop_recitation(!text.empty());
        recitation_ = std::move(text);
        show_due_tooltip();
    });
}

void Tray::show_stop_recitation(bool shown) {
    GList* children = dbusmenu_menuitem_get_children(root_);
    DbusmenuMenuitem* stop_recitation = stop_recitation_item_.get();
    const bool present = g_list_find(children, stop_recitation) != nullptr;
    if (shown == present) return;
    if (!shown) {
        dbusmenu_menuitem_child_delete(root_, stop_recitation);
        return;
    }
    // Last of the playback items, just above the separator.
    guint position = 0;
    for (GList* child = children; child != nullptr; child = child->next, ++position) {
        const gchar* type = dbusmenu_menuitem_property_get(DBUSMENU_MENUITEM(child->data), DBUSMENU_MENUITEM_PROP_TYPE);
        if (type != nullptr && std::string_view(type) == DBUSMENU_CLIENT_TYPES_SEPARATOR) break;
    }
    dbusmenu_menuitem_child_add_position(root_, stop_recitation, position);
}

void Tray::activate_menu_item(std::string_view id) {
    if (id == kStopRecitationId) {
        if (stop_recitation_) stop_recitation_();
        return;
    }
    const std::function<void()>* action = nullptr;
    if (id == "show") action = &actions_.show_window;
    else if (id == "stop") action = &actions_.stop_adhan;
    else if (id == "mute") action = &actions_.mute_next_adhan;
    else if (id == "quit") action = &actions_.quit;
    if (action != nullptr && *action) (*action)();
}

void toggle_window(GtkWindow* window, const std::function<void()>& show) {
    if (window == nullptr) return;
    // Only the window the user is looking at goes away; one behind others comes forward.
    if (on_screen(window) && gtk_window_is_active(window)) gtk_widget_hide(GTK_WIDGET(window));
    else show();
}

}  // namespace noravel
