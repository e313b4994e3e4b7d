// Reading the wall clock as whole milliseconds since the epoch.
#include <gtest/gtest.h>

#include <chrono>
#include <stop_token>
#include <thread>

#include "core/clocks.hpp"

namespace noravel {
namespace {

using namespace std::chrono;

TEST(EpochMs, WholeMillisecondsAndZeroBeforeTheEpoch) {
    const auto at = [](nanoseconds ns) { return epoch_ms(duration_cast<system_clock::duration>(ns)); };
    EXPECT_EQ(at(0ns), 0);
    EXPECT_EQ(at(1'999'999'000ns), 1999) << "the rest is cut, not rounded";
    EXPECT_EQ(at(seconds(1'700'000'000) + 123ms), 1'700'000'000'123);
    EXPECT_EQ(at(-1s), 0);
    EXPECT_EQ(at(-1ms), 0);
}

TEST(EpochMs, SystemClockReadsAfterTheEpoch) {
    SystemWallClock clock;
    EXPECT_GT(clock.now_ms(), 1'700'000'000'000);  // this code was written after November 2023
}

// Both would hang for an hour, past the tests' time-out, if stop did not end the sleep.
TEST(SleepUnlessStopped, AnEarlierStopRequestSkipsTheSleep) {
    std::stop_source stop;
    stop.request_stop();
    sleep_unless_stopped(std::chrono::hours(1), stop.get_token());
}

TEST(SleepUnlessStopped, AStopRequestFromAnotherThreadEndsTheSleep) {
    std::jthread sleeper([](std::stop_token stop) { sleep_unless_stopped(std::chrono::hours(1), stop); });
    sleeper.request_stop();
    sleeper.join();
}

}  // namespace
}  // namespace noravel
