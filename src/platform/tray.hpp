// The tray icon "main": left click brings the window forward or, when it is the active
// window, hides it; the menu shows the window, silences the adhan (enabled only while it
// plays), mutes the next adhan or quits.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtk/gtk.h>
#include <libdbusmenu-glib/server.h>

#include "core/ports.hpp"
#include "platform/gobject_ptr.hpp"

namespace noravel {

class StatusNotifierItem;

struct TrayActions {
    std::function<void()> toggle_window;  // primary click on the icon
    std::function<void()> show_window;
    std::function<void()> stop_adhan;
    std::function<void()> mute_next_adhan;  // the page decides which adhan and keeps the mark
    std::function<void()> quit;
};

struct TrayMenuEntry {
    std::string id;  // empty for the separator
    std::string label;
};

// The menu, in order.
const std::vector<TrayMenuEntry>& tray_menu_entries();

class Tray final : public TrayIcon {
public:
    static constexpr const char* kTitle = "نورافل";
    static constexpr const char* kInitialTooltip = "نورافل";
    static constexpr const char* kMenuPath = "/MenuBar";
    // Shown before the separator only while the page recites.
    static constexpr const char* kStopRecitationId = "stop-recitation";
    static constexpr const char* kStopRecitationLabel = "إيقاف التلاوة";

    // Throws std::runtime_error("app icon") when there is no default window icon to show.
    explicit Tray(TrayActions actions);
    ~Tray() override;

    // Any thread; the change is made on the main thread and failures are dropped. Each
    // upcoming text is shown from its time on, by the system clock; a plan that has run out
    // shows the initial tooltip.
    void set_tooltip(TooltipPlan plan) override;

    // Enables the stop item while the adhan plays. Any thread; applied on the main thread.
    void set_adhan_playing(bool playing);

    // Non-empty: the recitation's line goes under the tooltip and the menu offers to stop it.
    // Any thread; applied on the main thread.
    void set_recitation(std::string text) override;
    // What the recitation's stop item does. Main thread, before the menu can be used.
    void on_stop_recitation(std::function<void()> action) { stop_recitation_ = std::move(action); }

    // Runs the action of a menu item by id; an unknown id does nothing. Main thread.
    void activate_menu_item(std::string_view id);

private:
    TrayActions actions_;
    // Ours; in the menu while reciting. Declared first so that it outlives the menu.
    GObjectPtr<DbusmenuMenuitem> stop_recitation_item_;
    GObjectPtr<DbusmenuServer> menu_server_;
    DbusmenuMenuitem* stop_item_ = nullptr;  // owned by the menu
    std::unique_ptr<StatusNotifierItem> item_;
    std::shared_ptr<bool> alive_;
    TooltipPlan tooltip_plan_;
    guint tooltip_timer_ = 0;
    DbusmenuMenuitem* root_ = nullptr;  // owned by the menu server
    std::function<void()> stop_recitation_;
    std::string recitation_;

    // Puts the recitation's stop item in the menu, or takes it out.
    void show_stop_recitation(bool shown);

    // Shows the text due now and waits for the next change. Main thread.
    void show_due_tooltip();
};

// On screen and the active window → hidden; hidden, minimized, behind another window or
// of unknown state → shown through `show`.
void toggle_window(GtkWindow* window, const std::function<void()>& show);

}  // namespace noravel
