// The scheduler pass and its actions over a fake clock and fake ports.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <stop_token>
#include <thread>

#include "core/fired_ledger.hpp"
#include "host_fixture.hpp"
#include "temp_resources.hpp"

namespace noravel::test {
namespace {

constexpr std::int64_t kMinute = 60'000;
constexpr std::int64_t kStart = 1'700'000'000'000;  // HostFixture's clock

std::string alarm_json(std::int64_t id, std::int64_t trigger_at, const std::string& kind = "adhan",
                       const std::string& sound = "\"bundled:nabawi\"") {
    return R"({"id":)" + std::to_string(id) + R"(,"triggerAt":)" + std::to_string(trigger_at) + R"(,"kind":")" + kind +
           R"(","event":"fajr","title":"حان الآن وقت صلاة الفجر","body":"مكة","sound":)" + sound + "}";
}

std::string list(std::initializer_list<std::string> alarms) {
    std::string out = R"({"alarms":[)";
    for (const auto& a : alarms) out += (out.back() == '[' ? "" : ",") + a;
    return out + "]}";
}

std::string payload(std::int64_t id, std::int64_t trigger_at, const std::string& sound = "\"bundled:nabawi\"",
                    const std::string& extra = "") {
    return R"(emit adhan {"id":)" + std::to_string(id) + R"(,"triggerAt":)" + std::to_string(trigger_at) +
           R"(,"kind":"adhan","event":"fajr","title":"حان الآن وقت صلاة الفجر","body":"مكة","sound":)" + sound +
           R"(,"url":null)" + extra + "}";
}

const std::string kNotify = "notify حان الآن وقت صلاة الفجر | مكة";

void set(HostFixture& host, const std::string& args) {
    const auto outcome = host.call("set_schedule", args);
    ASSERT_TRUE(outcome.ok) << outcome.error;
}

struct SchedulerCase {
    const char* name;
    std::function<void(HostFixture&, const TempResources&)> act;
    std::function<std::vector<std::string>(const TempResources&)> expected;
};
void PrintTo(const SchedulerCase& c, std::ostream* os) { *os << c.name; }

class SchedulerPasses : public ::testing::TestWithParam<SchedulerCase> {};

TEST_P(SchedulerPasses, RunTheRightActionsInOrder) {
    TempResources res({"nabawi.mp3", "makki.mp3"});
    HostFixture host(res.root());
    GetParam().act(host, res);
    EXPECT_EQ(host.journal.entries(), GetParam().expected(res));
}

std::string play(const TempResources& res, const std::string& file, const char* volume = "0.900000") {
    return "play " + res.adhan(file) + " " + volume;
}

std::string play_else_default(const TempResources& res, const std::string& path) {
    return "play " + path + " 0.900000 else " + res.adhan("nabawi.mp3");
}

const std::string kUserFile = "\"/nonexistent/x.mp3\"";

INSTANTIATE_TEST_SUITE_P(
    Cases, SchedulerPasses,
    ::testing::Values(
        SchedulerCase{"empty_list",
                      [](HostFixture& h, const TempResources&) {
                          set(h, list({}));
                          run_scheduler_pass(h.deps);
                      },
                      [](const TempResources&) { return std::vector<std::string>{}; }},
        SchedulerCase{"adhan_two_minutes_late",
                      [](HostFixture& h, const TempResources&) {
                          set(h, list({alarm_json(1, kStart - 2 * kMinute)}));
                          run_scheduler_pass(h.deps);
                      },
                      [](const TempResources& r) {
                          return std::vector<std::string>{play(r, "nabawi.mp3"), kNotify,
                                                          payload(1, kStart - 2 * kMinute), "show", "keep_above true"};
                      }},
        SchedulerCase{"adhan_ten_minutes_late",
                      [](HostFixture& h, const TempResources&) {
                          set(h, list({alarm_json(1, kStart - 10 * kMinute)}));
                          run_scheduler_pass(h.deps);
                      },
                      [](const TempResources&) { return std::vector<std::string>{kNotify}; }},
        SchedulerCase{"adhan_thirty_one_minutes_late_is_marked_silently",
                      [](HostFixture& h, const TempResources&) {
                          set(h, list({alarm_json(1, kStart + kMinute)}));
                          h.clock.now += 32 * kMinute;  // e.g. the computer slept
                          run_scheduler_pass(h.deps);
                          EXPECT_EQ(h.state.schedule->get().fired_ids.count(1), 1u);
                          h.clock.now = kStart;  // clock set back: still handled
                          EXPECT_TRUE(h.call("next_alarm", "{}").value.is_null());
                      },
                      [](const TempResources&) { return std::vector<std::string>{}; }},
        SchedulerCase{"other_kinds_only_notify",
                      [](HostFixture& h, const TempResources&) {
                          set(h, list({alarm_json(1, kStart, "reminder"), alarm_json(2, kStart, "azkar"),
                                       alarm_json(3, kStart, "sunrise"), alarm_json(4, kStart, "refresh"),
                                       alarm_json(5, kStart, "notification"), alarm_json(6, kStart, "Adhan"),
                                       alarm_json(7, kStart, "adhan ")}));
                          run_scheduler_pass(h.deps);
                      },
                      [](const TempResources&) { return std::vector<std::string>(7, kNotify); }},
        SchedulerCase{"same_list_twice_fires_once",
                      [](HostFixture& h, const TempResources&) {
                          const auto args = list({alarm_json(1, kStart + kMinute, "reminder"),
                                                  alarm_json(2, kStart + 2 * kMinute, "reminder")});
                          set(h, args);
                          h.clock.now = kStart + kMinute;
                          run_scheduler_pass(h.deps);
                          h.clock.now = kStart + kMinute / 2;  // clock set back: alarm 1 lies ahead again
                          set(h, args);
                          h.clock.now = kStart + kMinute;
                          run_scheduler_pass(h.deps);
                          h.clock.now = kStart + kMinute / 2;
                          EXPECT_EQ(h.call("next_alarm", "").value["id"], 2) << "the fired id is skipped";
                      },
                      [](const TempResources&) { return std::vector<std::string>{kNotify}; }},
        SchedulerCase{"id_dropped_then_sent_again_fires_again",
                      [](HostFixture& h, const TempResources&) {
                          set(h, list({alarm_json(1, kStart, "reminder")}));
                          run_scheduler_pass(h.deps);
                          set(h, list({alarm_json(2, kStart + 9 * kMinute, "reminder")}));
                          set(h, list({alarm_json(1, kStart + kMinute, "reminder")}));
                          h.clock.now += kMinute;
                          run_scheduler_pass(h.deps);
                      },
                      [](const TempResources&) {
                          return std::vector<std::string>{kNotify, kNotify};
                      }},
        SchedulerCase{"two_adhans_in_one_pass_in_stored_order",
                      [](HostFixture& h, const TempResources&) {
                          set(h, list({alarm_json(2, kStart, "adhan", "\"bundled:makki\""),
                                       alarm_json(1, kStart - kMinute, "adhan")}));
                          run_scheduler_pass(h.deps);
                      },
                      [](const TempResources& r) {
                          return std::vector<std::string>{play(r, "nabawi.mp3"),
                                                          kNotify,
                                                          payload(1, kStart - kMinute),
                                                          "show",
                                                          "keep_above true",
                                                          play_else_default(r, r.adhan("makki.mp3")),
                                                          kNotify,
                                                          payload(2, kStart, "\"bundled:makki\""),
                                                          "show",
                                                          "keep_above true"};
                      }},
        SchedulerCase{"equal_trigger_times_in_sent_order",
                      [](HostFixture& h, const TempResources&) {
                          std::string args = list({alarm_json(3, kStart, "reminder"), alarm_json(1, kStart, "reminder"),
                                                   alarm_json(2, kStart, "reminder")});
                          set(h, args);
                          const auto stored = h.state.schedule->get().alarms;
                          ASSERT_EQ(stored.size(), 3u);
                          EXPECT_EQ(stored[0].id, 3);
                          EXPECT_EQ(stored[1].id, 1);
                          EXPECT_EQ(stored[2].id, 2);
                          const auto actions =
                              h.state.schedule->with([&](AlarmSchedule& s) { return scheduler_pass(s, h.clock.now); });
                          ASSERT_EQ(actions.size(), 3u);
                          EXPECT_EQ(actions[0].alarm.id, 3);
                          EXPECT_EQ(actions[2].alarm.id, 2);
                      },
                      [](const TempResources&) { return std::vector<std::string>{}; }},
        SchedulerCase{"volume_stored_as_sent",
                      [](HostFixture& h, const TempResources&) {
                          ASSERT_TRUE(
                              h.call("set_preferences", R"({"prefs":{"volume":5.0,"showWindowOnAdhan":true}})").ok);
                          set(h, list({alarm_json(1, kStart)}));
                          run_scheduler_pass(h.deps);
                      },
                      [](const TempResources& r) {
                          return std::vector<std::string>{play(r, "nabawi.mp3", "5.000000"), kNotify,
                                                          payload(1, kStart), "show", "keep_above true"};
                      }},
        SchedulerCase{"user_file_goes_with_the_builtin_fallback",
                      [](HostFixture& h, const TempResources&) {
                          set(h, list({alarm_json(1, kStart, "adhan", kUserFile)}));
                          run_scheduler_pass(h.deps);
                      },
                      [](const TempResources& r) {
                          return std::vector<std::string>{play_else_default(r, "/nonexistent/x.mp3"), kNotify,
                                                          payload(1, kStart, kUserFile), "show", "keep_above true"};
                      }},
        SchedulerCase{"failed_sound_is_named_in_the_event_and_the_notification",
                      [](HostFixture& h, const TempResources&) {
                          h.sound_answer = StartResult{"x.mp3", false};
                          set(h, list({alarm_json(1, kStart, "adhan", kUserFile)}));
                          run_scheduler_pass(h.deps);
                      },
                      [](const TempResources& r) {
                          return std::vector<std::string>{
                              play_else_default(r, "/nonexistent/x.mp3"), kNotify + "\nfallback for: x.mp3",
                              payload(1, kStart, kUserFile, R"(,"soundFailed":"x.mp3","silent":false)"), "show",
                              "keep_above true"};
                      }},
        SchedulerCase{"silent_adhan_shows_the_window_but_never_keeps_it_above",
                      [](HostFixture& h, const TempResources&) {
                          h.sound_answer = StartResult{"x.mp3", true};
                          set(h, list({alarm_json(1, kStart, "adhan", kUserFile)}));
                          run_scheduler_pass(h.deps);
                      },
                      [](const TempResources& r) {
                          return std::vector<std::string>{
                              play_else_default(r, "/nonexistent/x.mp3"), kNotify + "\nnothing played: x.mp3",
                              payload(1, kStart, kUserFile, R"(,"soundFailed":"x.mp3","silent":true)"), "show"};
                      }},
        SchedulerCase{"chosen_sound_started_adds_nothing",
                      [](HostFixture& h, const TempResources&) {
                          h.sound_answer = StartResult{};
                          set(h, list({alarm_json(1, kStart)}));
                          run_scheduler_pass(h.deps);
                      },
                      [](const TempResources& r) {
                          return std::vector<std::string>{play(r, "nabawi.mp3"), kNotify, payload(1, kStart), "show",
                                                          "keep_above true"};
                      }},
        SchedulerCase{
            "reminder_with_a_link_is_clickable",
            [](HostFixture& h, const TempResources&) {
                set(h, R"({"alarms":[{"id":1,"triggerAt":)" + std::to_string(kStart) +
                           R"(,"kind":"azkar","title":"أذكار الصباح","body":"b","url":"noravel://azkar/morning"}]})");
                run_scheduler_pass(h.deps);
            },
            [](const TempResources&) {
                return std::vector<std::string>{"notify أذكار الصباح | b -> noravel://azkar/morning"};
            }},
        SchedulerCase{"unresolvable_sound_sends_nothing_but_the_rest_runs",
                      [](HostFixture& h, const TempResources&) {
                          h.deps.resources = std::nullopt;
                          set(h, list({alarm_json(1, kStart)}));
                          run_scheduler_pass(h.deps);
                      },
                      [](const TempResources&) {
                          // Nothing plays, so nothing keeps the window above.
                          return std::vector<std::string>{kNotify, payload(1, kStart), "show"};
                      }},
        SchedulerCase{
            "window_left_alone_when_not_wanted",
            [](HostFixture& h, const TempResources&) {
                ASSERT_TRUE(h.call("set_preferences", R"({"prefs":{"volume":0.5,"showWindowOnAdhan":false}})").ok);
                set(h, list({alarm_json(1, kStart)}));
                run_scheduler_pass(h.deps);
            },
            [](const TempResources& r) {
                return std::vector<std::string>{play(r, "nabawi.mp3", "0.500000"), kNotify, payload(1, kStart)};
            }},
        SchedulerCase{"failing_ports_lose_only_their_step",
                      [](HostFixture& h, const TempResources&) {
                          h.notifier.fail = h.events.fail = h.window.fail = true;
                          set(h, list({alarm_json(1, kStart), alarm_json(2, kStart, "reminder")}));
                          run_scheduler_pass(h.deps);
                      },
                      [](const TempResources& r) {
                          return std::vector<std::string>{play(r, "nabawi.mp3"), kNotify, payload(1, kStart), "show",
                                                          "keep_above true",     kNotify};
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs the loop over the fake clock: each sleep moves the clock on to the time it was told
// to wake at (to `until` when it was told none), unless `during` says something happens
// first, until `until` is reached.
struct FakeTime {
    HostFixture& host;
    std::int64_t until;
    std::function<bool(HostFixture&, std::optional<std::int64_t>)> during;  // true: woken early
    int sleeps = 0;
    std::vector<std::int64_t> fired_at{};                // clock at the end of the pass that added a journal entry
    std::vector<std::optional<std::int64_t>> wake_at{};  // what each sleep was told

    void run() {
        std::stop_source stop;
        host.deps.sleep = [&](std::optional<std::int64_t> at, std::stop_token) {
            ++sleeps;
            wake_at.push_back(at);
            while (fired_at.size() < host.journal.entries().size()) fired_at.push_back(host.clock.now);
            if (!(during && during(host, at))) host.clock.now = std::max(host.clock.now, at.value_or(until));
            if (host.clock.now >= until) stop.request_stop();
        };
        scheduler_loop(host.deps, stop.get_token());
    }
};

// A host started again after a crash reads what the last one handled.
struct RestartedHost {
    explicit RestartedHost(const TempResources& res, std::int64_t now) : host(res.root()) {
        host.clock.now = now;
        host.deps.fired_ledger = res.root() / "handled-alarms.json";
        host.state.schedule->with(
            [&](AlarmSchedule& s) { s.fired_ids = load_fired_ledger(*host.deps.fired_ledger, now); });
    }
    HostFixture host;
};

TEST(FiredLedger, AnAlarmHandledBeforeACrashIsNotFiredAgainByTheNextHost) {
    TempResources res({"nabawi.mp3"});
    const auto week = list({alarm_json(1, kStart - 2 * kMinute), alarm_json(2, kStart - kMinute, "reminder"),
                            alarm_json(3, kStart + 10 * kMinute, "reminder")});
    {
        RestartedHost first(res, kStart);
        set(first.host, week);
        run_scheduler_pass(first.host.deps);
        ASSERT_FALSE(first.host.journal.entries().empty());
        EXPECT_EQ(first.host.journal.entries().front(), play(res, "nabawi.mp3"));
    }
    // Started again a minute later, the page sends the same week: only the alarm still
    // ahead fires, at its time.
    RestartedHost second(res, kStart + kMinute);
    set(second.host, week);
    run_scheduler_pass(second.host.deps);
    EXPECT_EQ(second.host.journal.entries(), std::vector<std::string>{});
    second.host.clock.now = kStart + 10 * kMinute;
    run_scheduler_pass(second.host.deps);
    EXPECT_EQ(second.host.journal.entries(), std::vector<std::string>{kNotify});
}

TEST(FiredLedger, KeepsOnlyRecentAlarmsAndReadsADamagedFileAsEmpty) {
    TempResources res({});
    const auto file = res.root() / "handled-alarms.json";
    AlarmSchedule schedule;
    for (std::int64_t id : {1, 2, 3}) {
        Alarm alarm;
        alarm.id = id;
        alarm.trigger_at = kStart - (id * 20) * kMinute;
        schedule.alarms.push_back(alarm);
    }
    schedule.fired_ids = {1, 2};  // 3 was never handled
    save_fired_ledger(file, schedule, kStart);
    EXPECT_EQ(load_fired_ledger(file, kStart), (std::unordered_set<std::int64_t>{1}));  // 2 is 40 minutes old
    EXPECT_EQ(load_fired_ledger(file, kStart + 30 * kMinute), (std::unordered_set<std::int64_t>{}));

    for (const char* damaged : {"", "{", "{\"id\":1}", "[{\"id\":\"1\",\"triggerAt\":0}, 7]"}) {
        std::ofstream(file) << damaged;
        EXPECT_TRUE(load_fired_ledger(file, kStart).empty()) << damaged;
    }
    EXPECT_TRUE(load_fired_ledger(res.root() / "missing.json", kStart).empty());
    EXPECT_THROW(save_fired_ledger(res.root() / "no-such-folder" / "x.json", schedule, kStart), std::runtime_error);
}

TEST(SchedulerLoop, AlarmsDueBetweenPollsFireWithinHalfASecond) {
    TempResources res({"nabawi.mp3"});
    HostFixture host(res.root());
    const std::vector<std::int64_t> due{kStart + 7'300, kStart + 12'900, kStart + 13'000, kStart + 31'999};
    set(host, list({alarm_json(1, due[0], "reminder"), alarm_json(2, due[1], "reminder"),
                    alarm_json(3, due[2], "reminder"), alarm_json(4, due[3], "reminder")}));
    FakeTime time{host, kStart + 40'000, {}};
    time.run();
    ASSERT_EQ(time.fired_at.size(), due.size());
    for (std::size_t i = 0; i < due.size(); ++i) {
        EXPECT_GE(time.fired_at[i], due[i]) << i;
        EXPECT_LE(time.fired_at[i] - due[i], 500) << i;
    }
}

TEST(SchedulerLoop, IdleItWakesAtMostTwelveTimesAMinute) {
    HostFixture host;
    FakeTime time{host, kStart + 60'000, {}};
    time.run();
    EXPECT_LE(time.sleeps, 12);
    EXPECT_GE(time.sleeps, 1);
}

TEST(SchedulerLoop, SleepsUntilTheNextAlarmAndWithoutOneUntilWoken) {
    TempResources res({"nabawi.mp3"});
    HostFixture host(res.root());
    set(host,
        list({alarm_json(1, kStart + 3 * kMinute, "reminder"), alarm_json(2, kStart + 50 * kMinute, "reminder")}));
    FakeTime time{host, kStart + 2 * 3600'000, {}};
    time.run();
    const std::vector<std::optional<std::int64_t>> expected{kStart + 3 * kMinute, kStart + 50 * kMinute, std::nullopt};
    EXPECT_EQ(time.wake_at, expected);
    EXPECT_EQ(time.fired_at, (std::vector<std::int64_t>{kStart + 3 * kMinute, kStart + 50 * kMinute}));
}

TEST(SchedulerLoop, AClockSetForwardDuringASleepFiresTheSkippedAlarmsByTheirLateness) {
    TempResources res({"nabawi.mp3"});
    HostFixture host(res.root());
    const std::int64_t jumped_to = kStart + 2 * 3600'000;
    set(host, list({alarm_json(1, kStart + 10 * kMinute),                 // 110 min late: missed
                    alarm_json(2, jumped_to - 20 * kMinute, "reminder"),  // 20 min late: notified
                    alarm_json(3, jumped_to - 2 * kMinute),               // 2 min late: the adhan
                    alarm_json(4, jumped_to + kMinute, "reminder")}));    // still ahead
    FakeTime time{host, jumped_to + 30'000, [&](HostFixture& h, std::optional<std::int64_t> at) {
                      if (h.clock.now != kStart) return false;
                      EXPECT_EQ(at, kStart + 10 * kMinute);  // a wall-clock deadline, not a poll
                      h.clock.now = jumped_to;               // the clock is set forward: the wait is over
                      return true;
                  }};
    time.run();
    EXPECT_EQ(host.journal.entries(),
              (std::vector<std::string>{kNotify, play(res, "nabawi.mp3"), kNotify, payload(3, jumped_to - 2 * kMinute),
                                        "show", "keep_above true"}));
    EXPECT_EQ(time.wake_at.back(), jumped_to + kMinute);
}

TEST(SchedulerLoop, AnAlarmSetTwoSecondsAheadDuringASleepFiresOnTime) {
    TempResources res({"nabawi.mp3"});
    HostFixture host(res.root());
    const std::int64_t due = kStart + 1'000 + 2'000;
    FakeTime time{host, kStart + 10'000, [&](HostFixture& h, std::optional<std::int64_t>) {
                      if (h.clock.now != kStart) return false;
                      h.clock.now += 1'000;  // the page sends the schedule a second into the sleep
                      set(h, list({alarm_json(1, due, "reminder")}));
                      return true;  // the command's wake ends the sleep
                  }};
    time.run();
    ASSERT_EQ(time.fired_at.size(), 1u);
    EXPECT_LE(time.fired_at[0] - due, 500);
}

TEST(SchedulerWake, SetScheduleEndsTheNextSleepAndStopEndsTheLoop) {
    HostFixture host;
    // A wake that comes before the sleep ends it at once; without one this would take an hour.
    set(host, list({}));
    host.state.scheduler_wake->sleep_until(std::chrono::system_clock::now() + std::chrono::hours(1), {});

    std::jthread loop([&](std::stop_token stop) { scheduler_loop(host.deps, stop); });
    std::thread sender([&] { set(host, list({alarm_json(1, kStart, "reminder")})); });
    EXPECT_EQ(host.journal.wait_for(1), std::vector<std::string>{kNotify});
    sender.join();
    // Leaving the scope requests stop and joins: a loop deaf to stop would hang here.
}

TEST(SchedulerWake, ANewScheduleEndsASleepTowardsALaterAlarm) {
    HostFixture host;
    set(host, list({alarm_json(1, kStart + 3600'000, "reminder")}));
    std::jthread loop([&](std::stop_token stop) { scheduler_loop(host.deps, stop); });
    // The loop now sleeps for an hour of real time; only the command's wake can end that.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(host.journal.entries().empty());
    set(host, list({alarm_json(1, kStart + 3600'000, "reminder"), alarm_json(2, kStart, "reminder")}));
    EXPECT_EQ(host.journal.wait_for(1), std::vector<std::string>{kNotify});
}

TEST(SchedulerLoop, ReturnsOnceStopIsRequested) {
    TempResources res({"nabawi.mp3"});
    HostFixture host(res.root());
    set(host, list({alarm_json(1, kStart + 7'000, "reminder")}));

    std::stop_source stop;
    int passes = 0;
    // Stop comes during the sleep towards the alarm: the loop ends without another pass.
    host.deps.sleep = [&](std::optional<std::int64_t> at, const std::stop_token&) {
        host.clock.now = at.value_or(host.clock.now);
        ++passes;
        stop.request_stop();
    };
    scheduler_loop(host.deps, stop.get_token());
    EXPECT_EQ(passes, 1);
    EXPECT_TRUE(host.journal.entries().empty());  // the alarm at +7 s was due but never handled
}

}  // namespace
}  // namespace noravel::test
