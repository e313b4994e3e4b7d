// The core's log into GLib's structured log, under the application's one log domain.
#pragma once

namespace noravel {

// Warnings go out as GLib warnings, debug lines as GLib debug messages (shown with
// G_MESSAGES_DEBUG=noravel). Call once, early.
void install_glib_log_sink();

}  // namespace noravel
