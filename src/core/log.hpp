// The host's log. The core writes through it without knowing where lines go; the platform
// installs a sink into the desktop's log, and until then warnings go to stderr and debug
// lines nowhere.
#pragma once

#include <string_view>

namespace noravel {

enum class LogLevel { debug, warning };

// What a line is about. Each area is a GLib log domain of its own ("noravel-adhan", …;
// `general` is "noravel"), so G_MESSAGES_DEBUG=noravel-recitation shows one area.
enum class LogArea { general, adhan, recitation, update, bridge, page, notifications, tray, files, autostart };

const char* log_domain(LogArea area);

// The area of this thread's lines: `general` unless a LogAreaScope says otherwise.
LogArea current_log_area();

// Sets this thread's area while it lives (a job, a command, a service thread).
class LogAreaScope {
public:
    explicit LogAreaScope(LogArea area);
    ~LogAreaScope();
    LogAreaScope(const LogAreaScope&) = delete;
    LogAreaScope& operator=(const LogAreaScope&) = delete;

private:
    LogArea previous_;
};

// Receives every line; must be callable from any thread.
using LogSink = void (*)(LogLevel level, std::string_view message);

// Replaces the sink; nullptr restores the default.
void set_log_sink(LogSink sink);

void log_warning(std::string_view message);
void log_debug(std::string_view message);

}  // namespace noravel
