#include "core/log.hpp"

#include <atomic>
#include <cstdio>
#include <iterator>

namespace noravel {

namespace {

void default_sink(LogLevel level, std::string_view message) {
    if (level != LogLevel::warning) return;
    std::fprintf(stderr, "noravel: %.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
}

std::atomic<LogSink> current_sink{default_sink};
thread_local LogArea thread_area = LogArea::general;

void write(LogLevel level, std::string_view message) noexcept {
    // A log line must never be the failure.
    try {
        current_sink.load()(level, message);
    } catch (...) {
    }
}

}  // namespace

const char* log_domain(LogArea area) {
    // In the order of LogArea.
    static constexpr const char* kDomains[] = {
        "noravel",      "noravel-adhan",         "noravel-recitation", "noravel-update", "noravel-bridge",
        "noravel-page", "noravel-notifications", "noravel-tray",       "noravel-files",  "noravel-autostart",
    };
    const auto index = static_cast<std::size_t>(area);
    return index < std::size(kDomains) ? kDomains[index] : kDomains[0];
}

LogArea current_log_area() { return thread_area; }

LogAreaScope::LogAreaScope(LogArea area) : previous_(thread_area) { thread_area = area; }

LogAreaScope::~LogAreaScope() { thread_area = previous_; }

void set_log_sink(LogSink sink) { current_sink.store(sink ? sink : default_sink); }

void log_warning(std::string_view message) { write(LogLevel::warning, message); }

void log_debug(std::string_view message) { write(LogLevel::debug, message); }

}  // namespace noravel
