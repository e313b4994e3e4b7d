#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "core/web_process_restarts.hpp"

namespace noravel {
namespace {

using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

class StepClock : public MonotonicClock {
public:
    std::chrono::steady_clock::time_point now() override { return at; }
    std::chrono::steady_clock::time_point at{};
};

struct Step {
    std::chrono::milliseconds after;  // since the previous death
    bool give_up;
    std::chrono::milliseconds pause;
};

void run(const std::vector<Step>& steps) {
    StepClock clock;
    WebProcessRestarts restarts(clock);
    int n = 0;
    for (const auto& step : steps) {
        clock.at += step.after;
        const auto decision = restarts.crashed();
        EXPECT_EQ(decision.give_up, step.give_up) << "death " << n;
        if (!step.give_up) {
            EXPECT_EQ(decision.pause, step.pause) << "death " << n;
        }
        ++n;
    }
}

TEST(WebProcessRestarts, FiveDeathsInARowEndInTheErrorPage) {
    // Each death comes just after the page was loaded again.
    run({{seconds(30), false, seconds(1)},
         {seconds(1), false, seconds(2)},
         {seconds(2), false, seconds(4)},
         {seconds(4), false, seconds(8)},
         {seconds(8), true, {}}});
}

TEST(WebProcessRestarts, SpreadOutDeathsWaitLongerUpToAMinute) {
    // Every three minutes: never five within ten minutes, so it keeps trying, ever slower.
    std::vector<Step> steps;
    const milliseconds pauses[] = {seconds(1),  seconds(2),  seconds(4),  seconds(8),
                                   seconds(16), seconds(32), seconds(60), seconds(60)};
    for (auto pause : pauses) steps.push_back({minutes(3), false, pause});
    run(steps);
}

TEST(WebProcessRestarts, ACalmSpellStartsThePauseAgain) {
    run({{seconds(0), false, seconds(1)},
         {seconds(5), false, seconds(2)},
         {seconds(5), false, seconds(4)},
         {minutes(10), false, seconds(1)},
         // The first three have left the window: three in ten minutes is not yet the limit.
         {seconds(1), false, seconds(2)},
         {seconds(1), false, seconds(4)}});
}

TEST(WebProcessRestarts, FiveWithinTenMinutesGiveUpEvenWithPausesBetween) {
    run({{seconds(0), false, seconds(1)},
         {minutes(2), false, seconds(2)},
         {minutes(2), false, seconds(4)},
         {minutes(2), false, seconds(8)},
         {milliseconds(minutes(4)) - milliseconds(1), true, {}}});
}

TEST(WebProcessRestarts, RetryStartsTheCountAfresh) {
    StepClock clock;
    WebProcessRestarts restarts(clock);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(restarts.crashed().give_up);
    EXPECT_TRUE(restarts.crashed().give_up);
    restarts.reset();
    clock.at += seconds(1);
    const auto decision = restarts.crashed();
    EXPECT_FALSE(decision.give_up);
    EXPECT_EQ(decision.pause, seconds(1));
}

}  // namespace
}  // namespace noravel
