// Steps whose failure must only lose that step (notifications, events, window and tray calls).
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "core/log.hpp"

namespace noravel {

// "<what> failed[: detail]" as a warning; never throws.
inline void warn_failed(std::string_view what, std::string_view detail = {}) noexcept {
    try {
        std::string line(what);
        line += " failed";
        if (!detail.empty()) line.append(": ").append(detail);
        log_warning(line);
    } catch (...) {
    }
}

// Runs the step; a failure is logged as a warning naming `what` and goes no further.
template <class F>
void ignoring_failure(std::string_view what, F&& step) noexcept {
    try {
        step();
    } catch (const std::exception& e) {
        warn_failed(what, e.what());
    } catch (...) {
        warn_failed(what);
    }
}

}  // namespace noravel
