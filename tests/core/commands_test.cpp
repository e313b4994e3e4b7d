// The command table as the page sees it: results, error strings and effects.
#include <gtest/gtest.h>

#include "core/strict_json.hpp"
#include "host_fixture.hpp"
#include "temp_resources.hpp"

namespace noravel::test {
namespace {

TEST(Commands, UnknownNamesAreNotHandled) {
    HostFixture host;
    for (const char* name : {"Set_Schedule", "set_schedule ", "recitation-paths", ""})
        EXPECT_EQ(dispatch_command(host.ctx, name, "{}"), std::nullopt) << name;
}

TEST(Commands, AnUnknownNameComesBackCut) {
    EXPECT_EQ(unknown_command_error("Set_Schedule"), "unknown command: Set_Schedule");
    const std::string huge(10 * 1024 * 1024, 'n');
    EXPECT_EQ(unknown_command_error(huge), "unknown command: " + std::string(kMaxEchoBytes, 'n') + "\xE2\x80\xA6");
}

struct PlayCase {
    const char* name;
    std::string args;
    std::vector<std::string> journal;  // "{root}" stands for the resource folder
    bool rejected;
};
void PrintTo(const PlayCase& c, std::ostream* os) { *os << c.name; }

class PlayAdhan : public ::testing::TestWithParam<PlayCase> {};

TEST_P(PlayAdhan, SendsPlayWithTheStoredVolumeAndNothingElse) {
    TempResources res({"nabawi.mp3", "makki.mp3"});
    HostFixture host(res.root());
    ASSERT_TRUE(host.call("set_preferences", R"({"prefs":{"volume":0.4,"showWindowOnAdhan":true}})").ok);
    const auto outcome = host.call("play_adhan", GetParam().args);

    EXPECT_EQ(outcome.ok, !GetParam().rejected);
    EXPECT_EQ(outcome.error.empty(), outcome.ok);
    if (outcome.ok) {
        EXPECT_TRUE(outcome.value.is_null());
    }
    std::vector<std::string> expected;
    for (std::string e : GetParam().journal) {
        for (auto at = e.find("{root}"); at != std::string::npos; at = e.find("{root}"))
            e.replace(at, 6, res.root().string());
        expected.push_back(e);
    }
    EXPECT_EQ(host.journal.entries(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlayAdhan,
    ::testing::Values(PlayCase{"null_sound", R"({"sound":null})", {"play {root}/adhan/nabawi.mp3 0.400000"}, false},
                      PlayCase{"no_sound_argument", "{}", {"play {root}/adhan/nabawi.mp3 0.400000"}, false},
                      PlayCase{"bundled_sound",
                               R"({"sound":"bundled:makki"})",
                               {"play {root}/adhan/makki.mp3 0.400000 else {root}/adhan/nabawi.mp3"},
                               false},
                      PlayCase{"user_file_goes_with_the_builtin_fallback",
                               R"({"sound":"/no/such/file.mp3"})",
                               {"play /no/such/file.mp3 0.400000 else {root}/adhan/nabawi.mp3"},
                               false},
                      PlayCase{"sound_of_wrong_type", R"({"sound":5})", {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Commands, PlayAdhanFailsOnlyWhenEvenTheDefaultIsMissing) {
    TempResources res({"makki.mp3"});
    HostFixture host(res.root());
    const auto outcome = host.call("play_adhan", R"({"sound":"bundled:madani"})");
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, kSoundNotFoundText);
    EXPECT_TRUE(host.journal.entries().empty()) << "nothing sent";
    EXPECT_TRUE(host.call("play_adhan", R"({"sound":"bundled:makki"})").ok);
}

TEST(Commands, StopAndPlayingFlag) {
    HostFixture host;
    auto stop = host.call("stop_adhan", "");
    EXPECT_TRUE(stop.ok);
    EXPECT_TRUE(stop.value.is_null());
    EXPECT_EQ(host.journal.entries(), std::vector<std::string>{"stop"});

    EXPECT_EQ(host.call("is_adhan_playing", "{}").value, false);
    host.state.adhan_playing->store(true);
    EXPECT_EQ(host.call("is_adhan_playing", "{}").value, true);
}

TEST(Commands, WindowAndTrayFailuresAnswerNull) {
    for (const bool failing : {false, true}) {
        HostFixture host;
        host.window.fail = host.tray.fail = failing;
        const auto release = host.call("release_always_on_top", "{}");
        const auto tooltip = host.call("set_tray_tooltip", R"({"text":"الفجر بعد ٣ دقائق"})");
        EXPECT_TRUE(release.ok && release.value.is_null());
        EXPECT_TRUE(tooltip.ok && tooltip.value.is_null());
        EXPECT_EQ(host.journal.entries(), (std::vector<std::string>{"keep_above false", "tooltip الفجر بعد ٣ دقائق"}));
    }
}

TEST(Commands, TooltipNeedsItsText) {
    HostFixture host;
    const auto outcome = host.call("set_tray_tooltip", R"({"txt":"x"})");
    EXPECT_FALSE(outcome.ok);
    EXPECT_FALSE(outcome.error.empty());
    EXPECT_TRUE(host.journal.entries().empty());
}

TEST(Commands, RecitationStatusReachesTheTrayAndNullClearsIt) {
    HostFixture host;
    const auto playing = host.call("set_recitation_status", R"({"text":"يُتلى الآن: سورة الكوثر بصوت العفاسي"})");
    EXPECT_TRUE(playing.ok && playing.value.is_null()) << playing.error;
    EXPECT_TRUE(host.call("set_recitation_status", R"({"text":null})").ok);
    EXPECT_TRUE(host.call("set_recitation_status", "{}").ok);
    EXPECT_EQ(host.journal.entries(), (std::vector<std::string>{"recitation يُتلى الآن: سورة الكوثر بصوت العفاسي",
                                                                "recitation ", "recitation "}));
}

TEST(Commands, RecitationStatusRefusesWhatIsNotAShortText) {
    HostFixture host;
    const std::string long_text(kMaxTooltipTextBytes + 1, 'a');
    for (const std::string& args :
         {std::string(R"({"text":5})"), std::string(R"({"title":"x"})"), R"({"text":")" + long_text + R"("})"}) {
        const auto outcome = host.call("set_recitation_status", args);
        EXPECT_FALSE(outcome.ok) << args;
        EXPECT_NE(outcome.error.find("for command `set_recitation_status`"), std::string::npos) << outcome.error;
    }
    EXPECT_TRUE(host.journal.entries().empty());
}

TEST(Commands, TooltipPlanShowsEachTextFromItsTime) {
    HostFixture host;
    ASSERT_TRUE(
        host.call("set_tray_tooltip", R"({"text":"a","upcoming":[{"at":1000,"text":"b"},{"at":61000,"text":"c"}]})")
            .ok);
    EXPECT_EQ(host.journal.entries(), (std::vector<std::string>{"tooltip a +2"}));
    const TooltipPlan& plan = host.tray.last_plan;
    struct Due {
        std::int64_t now;
        const char* text;
        std::optional<std::int64_t> next;
    };
    const std::string stale = "stale";
    // before the first step (also a clock set back), on a step's millisecond, between, on the
    // last, then a minute past it (slept through the page's next plan): out of date
    for (const Due& d : {Due{-5, "a", 1000}, Due{999, "a", 1000}, Due{1000, "b", 61000}, Due{60999, "b", 61000},
                         Due{61000, "c", 121000}, Due{120999, "c", 121000}, Due{121000, "stale", std::nullopt},
                         Due{9'000'000, "stale", std::nullopt}}) {
        EXPECT_EQ(plan.text_at(d.now, stale), d.text) << d.now;
        EXPECT_EQ(plan.next_change_after(d.now), d.next) << d.now;
    }
    // a text alone is a plan that never changes, and null is the same as no steps
    for (const char* args : {R"({"text":"x"})", R"({"text":"x","upcoming":null})", R"({"text":"x","upcoming":[]})"}) {
        ASSERT_TRUE(host.call("set_tray_tooltip", args).ok) << args;
        EXPECT_EQ(host.tray.last_plan.text_at(9'000'000'000'000, stale), "x");
        EXPECT_EQ(host.tray.last_plan.next_change_after(0), std::nullopt);
    }
}

TEST(Commands, TooltipStepsOutOfOrderOrTooManyAreRefused) {
    std::string too_many = R"({"text":"x","upcoming":[)";
    for (std::size_t i = 0; i <= kMaxTooltipSteps; ++i)
        too_many += (i ? "," : "") + std::string(R"({"at":)") + std::to_string(i + 1) + R"(,"text":"t"})";
    too_many += "]}";
    struct Case {
        std::string args, error;
    };
    const Case cases[] = {
        {R"({"text":"x","upcoming":[{"at":5,"text":"a"},{"at":5,"text":"b"}]})",
         "invalid args `upcoming` for command `set_tray_tooltip`: step 1 is not later than the one before it"},
        {R"({"text":"x","upcoming":[{"at":5,"text":"a"},{"at":4,"text":"b"}]})",
         "invalid args `upcoming` for command `set_tray_tooltip`: step 1 is not later than the one before it"},
        {R"({"text":"x","upcoming":[{"at":5.5,"text":"a"}]})",
         "invalid args `upcoming` for command `set_tray_tooltip`: "},
        {R"({"text":"x","upcoming":[{"text":"a"}]})", "invalid args `upcoming` for command `set_tray_tooltip`: "},
        {R"({"text":"x","upcoming":{"at":5,"text":"a"}})", "invalid args `upcoming` for command `set_tray_tooltip`: "},
        {too_many,
         "invalid args `upcoming` for command `set_tray_tooltip`: invalid length 2001, expected at most 2000 steps"},
        // Ten megabytes of tooltip are refused, not kept by the tray.
        {R"({"text":")" + std::string(10 << 20, 'x') + R"("})",
         "invalid args `text` for command `set_tray_tooltip`: invalid length 10485760, expected at most 1024 bytes"},
        {R"({"text":"x","upcoming":[{"at":5,"text":")" + std::string(kMaxTooltipTextBytes + 1, 'x') + R"("}]})",
         "invalid args `upcoming` for command `set_tray_tooltip`: "},
    };
    for (const Case& c : cases) {
        HostFixture host;
        const auto outcome = host.call("set_tray_tooltip", c.args);
        EXPECT_FALSE(outcome.ok) << c.args.substr(0, 80);
        EXPECT_EQ(outcome.error.substr(0, c.error.size()), c.error) << outcome.error;
        EXPECT_TRUE(host.journal.entries().empty());
    }
}

TEST(Commands, CancelRecitationDownloadRemembersTheKey) {
    HostFixture host;
    EXPECT_TRUE(host.call("cancel_recitation_download", R"({"key":"alafasy:2"})").ok);
    EXPECT_TRUE(host.cancels.contains("alafasy:2"));
    EXPECT_FALSE(host.cancels.contains("alafasy:3"));
    EXPECT_FALSE(host.call("cancel_recitation_download", R"({"key":2})").ok);
    // Keys longer than any download's key are refused, not kept.
    const std::string long_key(RecitationCancels::kMaxKeyBytes + 1, 'k');
    const auto refused = host.call("cancel_recitation_download", R"({"key":")" + long_key + R"("})");
    EXPECT_EQ(refused.error,
              "invalid args `key` for command `cancel_recitation_download`: invalid length 257, "
              "expected at most 256 bytes");
    EXPECT_FALSE(host.cancels.contains(long_key));
    // A full set says so rather than dropping the cancel unnoticed.
    for (std::size_t i = 0; i + 1 < RecitationCancels::kMaxKeys; ++i) ASSERT_TRUE(host.cancels.add(std::to_string(i)));
    EXPECT_FALSE(host.call("cancel_recitation_download", R"({"key":"one too many"})").ok);
}

struct LogCase {
    const char* name;
    std::string args;
    std::string error;    // empty: accepted
    std::string warning;  // the line logged when accepted
};
void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }

class LogMessage : public ::testing::TestWithParam<LogCase> {};

TEST_P(LogMessage, LogsThePagesLineOrRefusesTheArguments) {
    HostFixture host;
    LogCapture log;
    const auto outcome = host.call("log_message", GetParam().args);
    EXPECT_EQ(outcome.error, GetParam().error);
    EXPECT_EQ(outcome.ok, GetParam().error.empty());
    if (outcome.ok) {
        EXPECT_TRUE(outcome.value.is_null());
    }
    const std::vector<std::string> expected =
        GetParam().warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{GetParam().warning};
    EXPECT_EQ(log.warnings(), expected);
}

const std::string kLong = std::string(4095, 'a') + "ب";  // the Arabic letter straddles byte 4096

INSTANTIATE_TEST_SUITE_P(
    Cases, LogMessage,
    ::testing::Values(
        LogCase{"warning", R"({"level":"warning","message":"sync failed"})", "", "page warning: sync failed"},
        LogCase{"error", R"({"level":"error","message":"خطأ"})", "", "page error: خطأ"},
        LogCase{"long_message_cut_before_a_split_letter", R"({"level":"error","message":")" + kLong + R"("})", "",
                "page error: " + std::string(4095, 'a')},
        LogCase{"unknown_level", R"({"level":"info","message":"x"})",
                "invalid args `level` for command `log_message`: unknown variant `info`, expected `warning` or `error`",
                ""},
        LogCase{"message_missing", R"({"level":"warning"})",
                "invalid args `message` for command `log_message`: missing required key `message`", ""},
        LogCase{"message_not_text", R"({"level":"warning","message":5})",
                "invalid args `message` for command `log_message`: invalid type: integer `5`, expected a string", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Commands, ScheduleResultsAreJsonValues) {
    HostFixture host;
    EXPECT_EQ(host.call("next_alarm", "").value, nullptr);
    const auto set = host.call(
        "set_schedule", R"({"alarms":[{"id":2,"triggerAt":1700000120000,"kind":"reminder","title":"t","body":"b"},)"
                        R"({"id":1,"triggerAt":1700000060000,"kind":"adhan","title":"t","body":"b"}]})");
    EXPECT_EQ(set.value.dump(), "2");
    EXPECT_EQ(host.call("next_alarm", "").value["id"], 1);
    EXPECT_EQ(host.call("set_schedule", R"({"alarms":[]})").value.dump(), "0");
    EXPECT_EQ(host.call("next_alarm", "").value, nullptr);
}

}  // namespace
}  // namespace noravel::test
