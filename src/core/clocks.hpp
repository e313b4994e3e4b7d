// The system's clocks behind the core's clock interfaces.
#pragma once

#include <chrono>
#include <cstdint>
#include <stop_token>

#include "core/ports.hpp"

namespace noravel {

// Milliseconds since the epoch from a duration since the epoch: whole seconds × 1000 plus
// whole milliseconds of the rest; a time before the epoch reads 0.
std::int64_t epoch_ms(std::chrono::system_clock::duration since_epoch);

class SystemWallClock final : public WallClock {
public:
    std::int64_t now_ms() override;
};

class SteadyMonotonicClock final : public MonotonicClock {
public:
    std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
};

// Sleeps for the whole duration, resuming after a spurious wake-up; returns at once when
// stop is (or already was) requested.
void sleep_unless_stopped(std::chrono::milliseconds duration, const std::stop_token& stop);

}  // namespace noravel
