#include "core/web_process_restarts.hpp"

#include <algorithm>

namespace noravel {

WebProcessRestarts::Decision WebProcessRestarts::crashed() {
    const auto now = clock_.now();
    const bool calm = recent_.empty() || now - recent_.back() >= kCrashWindow;
    streak_ = calm ? 0 : streak_ + 1;
    while (!recent_.empty() && now - recent_.front() >= kCrashWindow) recent_.pop_front();
    recent_.push_back(now);
    if (static_cast<int>(recent_.size()) >= kCrashLimit) return Decision{true, {}};
    auto pause = kFirstPause;
    for (int i = 0; i < streak_ && pause < kLongestPause; ++i) pause *= 2;
    return Decision{false, std::min(pause, kLongestPause)};
}

void WebProcessRestarts::reset() {
    recent_.clear();
    streak_ = 0;
}

}  // namespace noravel
