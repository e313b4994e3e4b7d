#include "core/log.hpp"

#include <atomic>
#include <cstdio>

namespace noravel {

namespace {

void default_sink(LogLevel level, std::string_view message) {
    if (level != LogLevel::warning) return;
    std::fprintf(stderr, "noravel: %.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
}

std::atomic<LogSink> current_sink{default_sink};

void write(LogLevel level, std::string_view message) noexcept {
    // A log line must never be the failure.
    try {
        current_sink.load()(level, message);
    } catch (...) {
    }
}

}  // namespace

void set_log_sink(LogSink sink) { current_sink.store(sink ? sink : default_sink); }

void log_warning(std::string_view message) { write(LogLevel::warning, message); }

void log_debug(std::string_view message) { write(LogLevel::debug, message); }

}  // namespace noravel
