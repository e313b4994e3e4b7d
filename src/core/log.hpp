// The host's log. The core writes through it without knowing where lines go; the platform
// installs a sink into the desktop's log, and until then warnings go to stderr and debug
// lines nowhere.
#pragma once

#include <string_view>

namespace noravel {

enum class LogLevel { debug, warning };

// Receives every line; must be callable from any thread.
using LogSink = void (*)(LogLevel level, std::string_view message);

// Replaces the sink; nullptr restores the default.
void set_log_sink(LogSink sink);

void log_warning(std::string_view message);
void log_debug(std::string_view message);

}  // namespace noravel
