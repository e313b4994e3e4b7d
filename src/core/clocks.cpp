#include "core/clocks.hpp"

#include <thread>

namespace noravel {

std::int64_t epoch_ms(std::chrono::system_clock::duration since_epoch) {
    using namespace std::chrono;
    if (since_epoch < system_clock::duration::zero()) return 0;
    const auto secs = duration_cast<seconds>(since_epoch);
    const auto nanos = duration_cast<nanoseconds>(since_epoch - secs);
    return static_cast<std::int64_t>(secs.count()) * 1000 + static_cast<std::int64_t>(nanos.count() / 1'000'000);
}

std::int64_t SystemWallClock::now_ms() {
    return epoch_ms(std::chrono::system_clock::now().time_since_epoch());
}

void sleep_fully(std::chrono::milliseconds duration) {
    const auto deadline = std::chrono::steady_clock::now() + duration;
    for (auto now = std::chrono::steady_clock::now(); now < deadline; now = std::chrono::steady_clock::now())
        std::this_thread::sleep_for(deadline - now);
}

}  // namespace noravel
