// When the page's web process dies under it: load the page again after a growing pause
// (1, 2, 4 … 60 s), and after too many deaths in a short time stop trying until the user
// asks. The alarms do not depend on the page, so nothing is lost while it waits.
#pragma once

#include <chrono>
#include <deque>

#include "core/ports.hpp"

namespace noravel {

class WebProcessRestarts {
public:
    static constexpr int kCrashLimit = 5;
    static constexpr std::chrono::minutes kCrashWindow{10};
    static constexpr std::chrono::milliseconds kFirstPause{1000};
    static constexpr std::chrono::milliseconds kLongestPause{60'000};

    struct Decision {
        bool give_up = false;                // kCrashLimit deaths within kCrashWindow
        std::chrono::milliseconds pause{0};  // before loading again, when not giving up
    };

    explicit WebProcessRestarts(MonotonicClock& clock) : clock_(clock) {}

    // A death now. The pause doubles with each death that follows the last one within
    // kCrashWindow and starts again at kFirstPause after a calm spell that long.
    Decision crashed();
    // The user asked to try again: the count starts afresh.
    void reset();

private:
    MonotonicClock& clock_;
    std::deque<std::chrono::steady_clock::time_point> recent_;
    int streak_ = 0;
};

}  // namespace noravel
