#include "platform/close_notice.hpp"

#include "platform/status_notifier.hpp"

namespace noravel {

CloseNotice::CloseNotice(Notifier& notifier, HostState& state, std::function<void()> save)
    : notifier_(notifier), state_(state), save_(std::move(save)) {
    // The same name the tray item registers with; a panel that comes or goes later counts.
    watch_id_ = g_bus_watch_name(G_BUS_TYPE_SESSION, StatusNotifierItem::kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                 on_appeared, on_vanished, this, nullptr);
}

CloseNotice::~CloseNotice() {
    if (watch_id_ != 0) g_bus_unwatch_name(watch_id_);
}

void CloseNotice::on_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self) {
    static_cast<CloseNotice*>(self)->tray_present_ = true;
}

void CloseNotice::on_vanished(GDBusConnection*, const gchar*, gpointer self) {
    static_cast<CloseNotice*>(self)->tray_present_ = false;
}

void CloseNotice::window_closed() {
    if (tray_present_ || state_.close_notice_shown) return;
    state_.close_notice_shown = true;
    notifier_.notify(kCloseNoticeTitle, kCloseNoticeBody, "");
    if (save_) save_();
}

}  // namespace noravel
