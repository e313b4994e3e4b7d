// Desktops without a tray (stock GNOME, for one) leave no icon to bring a closed window back.
// The first time the window is closed on such a desktop, a notification says that the app
// keeps running for the adhan and how to open it again; a later start does not say it again.
#pragma once

#include <gio/gio.h>

#include <functional>

#include "core/host_state.hpp"
#include "core/ports.hpp"

namespace noravel {

constexpr const char* kCloseNoticeTitle = "نورافل ما زال يعمل";
constexpr const char* kCloseNoticeBody =
    "أُغلقت النافذة وبقي التطبيق يعمل ليرفع الأذان في وقته. لفتحها من جديد شغّل نورافل من قائمة التطبيقات.";

// Main thread only.
class CloseNotice {
public:
    // `state` is the host's remembered state; `save` writes it once the notice has been shown.
    CloseNotice(Notifier& notifier, HostState& state, std::function<void()> save);
    ~CloseNotice();
    CloseNotice(const CloseNotice&) = delete;
    CloseNotice& operator=(const CloseNotice&) = delete;

    // The window was just closed (hidden).
    void window_closed();

private:
    static void on_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self);
    static void on_vanished(GDBusConnection*, const gchar*, gpointer self);

    Notifier& notifier_;
    HostState& state_;
    std::function<void()> save_;
    guint watch_id_ = 0;
    bool tray_present_ = false;
};

}  // namespace noravel
