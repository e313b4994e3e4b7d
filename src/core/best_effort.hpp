// Steps whose failure must only lose that step (notifications, events, window and tray calls).
#pragma once

namespace noravel {

template <class F>
void ignoring_failure(F&& step) noexcept {
    try {
        step();
    } catch (...) {
    }
}

}  // namespace noravel
