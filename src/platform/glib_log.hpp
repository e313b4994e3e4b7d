// The core's log into GLib's structured log, one log domain per area (see core/log.hpp), and
// optionally a copy of every line the desktop log would show into a file of the user's.
#pragma once

#include <string>

namespace noravel {

// Warnings go out as GLib warnings, debug lines as GLib debug messages (shown with
// G_MESSAGES_DEBUG=noravel-recitation, say, or =all). Call once, early.
void install_glib_log_sink();

// From now on, also appends each line the desktop log shows to `path` (created 0600 when
// missing). False, with the reason in `error`, when it cannot be opened.
bool open_log_file(const std::string& path, std::string& error);

}  // namespace noravel
