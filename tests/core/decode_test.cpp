// Strict decoding of the page's arguments, observed through whole commands: a call either
// applies everything or fails with an argument error and changes nothing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "core/strict_json.hpp"
#include "host_fixture.hpp"

namespace noravel::test {
namespace {

const std::string kGood =
    R"({"id":7,"triggerAt":1700000060000,"kind":"adhan","event":"fajr","title":"t","body":"b","sound":"bundled:nabawi","url":null})";

struct ScheduleCase {
    const char* name;
    std::string args;
    bool accepted;
};
void PrintTo(const ScheduleCase& c, std::ostream* os) { *os << c.name; }

class ScheduleDecoding : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(ScheduleDecoding, AppliesAllOrNothing) {
    const ScheduleCase& c = GetParam();
    HostFixture host;
    // A list in force before the call, which a failing call must leave as it is.
    ASSERT_TRUE(host.call("set_schedule", R"({"alarms":[)" + kGood + "]}").ok);
    const auto before = host.state.schedule->get().alarms;

    const CommandOutcome outcome = host.call("set_schedule", c.args);
    if (c.accepted) {
        EXPECT_TRUE(outcome.ok) << outcome.error;
    } else {
        EXPECT_FALSE(outcome.ok);
        EXPECT_FALSE(outcome.error.empty());
        EXPECT_EQ(host.state.schedule->get().alarms, before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScheduleDecoding,
    ::testing::Values(
        ScheduleCase{
            "extra_key_accepted",
            R"({"alarms":[{"id":1,"triggerAt":1700000060000,"kind":"adhan","title":"t","body":"b","pageOnly":{"x":[1,2]}}]})",
            true},
        // Inside an alarm a key of the page's own is ignored; beside the arguments, a key the
        // command does not take is refused, as by every operation.
        ScheduleCase{"extra_argument_refused", R"({"alarms":[],"other":1})", false},
        ScheduleCase{
            "missing_id_fails_whole_call",
            R"({"alarms":[)" + kGood + R"(,{"triggerAt":1700000060000,"kind":"adhan","title":"t","body":"b"}]})",
            false},
        ScheduleCase{"key_case_matters", R"({"alarms":[{"ID":1,"triggerAt":1,"kind":"a","title":"t","body":"b"}]})",
                     false},
        ScheduleCase{"trigger_with_fraction_fails",
                     R"({"alarms":[{"id":1,"triggerAt":1.5,"kind":"adhan","title":"t","body":"b"}]})", false},
        ScheduleCase{"trigger_with_exponent_is_not_an_integer",
                     R"({"alarms":[{"id":1,"triggerAt":1.0e3,"kind":"adhan","title":"t","body":"b"}]})", false},
        ScheduleCase{"integral_values_succeed",
                     R"({"alarms":[{"id":-3,"triggerAt":1700000060000,"kind":"adhan","title":"t","body":"b"}]})", true},
        ScheduleCase{
            "int64_max_accepted",
            R"({"alarms":[{"id":9223372036854775807,"triggerAt":9223372036854775807,"kind":"a","title":"t","body":"b"}]})",
            true},
        ScheduleCase{
            "int64_min_accepted",
            R"({"alarms":[{"id":-9223372036854775808,"triggerAt":1700000060000,"kind":"a","title":"t","body":"b"}]})",
            true},
        ScheduleCase{"above_int64_fails",
                     R"({"alarms":[{"id":9223372036854775808,"triggerAt":1,"kind":"a","title":"t","body":"b"}]})",
                     false},
        ScheduleCase{"below_int64_fails",
                     R"({"alarms":[{"id":1,"triggerAt":-9223372036854775809,"kind":"a","title":"t","body":"b"}]})",
                     false},
        ScheduleCase{"duplicate_key_fails",
                     R"({"alarms":[{"id":1,"id":2,"triggerAt":1700000060000,"kind":"a","title":"t","body":"b"}]})",
                     false},
        ScheduleCase{
            "duplicate_key_deep_inside_an_alarm_fails",
            R"({"alarms":[{"id":1,"triggerAt":1700000060000,"kind":"a","title":"t","body":"b","x":[{"k":1,"k":2}]}]})",
            false},
        ScheduleCase{"duplicate_argument_fails", R"({"alarms":[],"alarms":[]})", false},
        ScheduleCase{"id_as_string_fails", R"({"alarms":[{"id":"1","triggerAt":1,"kind":"a","title":"t","body":"b"}]})",
                     false},
        ScheduleCase{"kind_as_number_fails", R"({"alarms":[{"id":1,"triggerAt":1,"kind":5,"title":"t","body":"b"}]})",
                     false},
        ScheduleCase{"required_null_fails", R"({"alarms":[{"id":1,"triggerAt":1,"kind":"a","title":null,"body":"b"}]})",
                     false},
        ScheduleCase{"optional_of_wrong_type_fails",
                     R"({"alarms":[{"id":1,"triggerAt":1,"kind":"a","title":"t","body":"b","sound":true}]})", false},
        ScheduleCase{"alarm_not_an_object_fails", R"({"alarms":[5]})", false},
        ScheduleCase{"alarms_not_a_list_fails", R"({"alarms":{}})", false},
        ScheduleCase{"missing_argument_fails", R"({})", false},
        ScheduleCase{"duplicate_alarm_id_fails",
                     R"({"alarms":[{"id":4,"triggerAt":1700000060000,"kind":"adhan","title":"t","body":"b"},)"
                     R"({"id":4,"triggerAt":1700000120000,"kind":"adhan","title":"t","body":"b"}]})",
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScheduleDecodingValues, TextThatIsNotJsonIsRejectedAndChangesNothing) {
    HostFixture host;
    ASSERT_TRUE(host.call("set_schedule", R"({"alarms":[)" + kGood + "]}").ok);
    const auto before = host.state.schedule->get().alarms;
    for (const char* text : {R"({"alarms":[)", "[1,]", "{'alarms':[]}"}) {
        const auto outcome = host.call("set_schedule", text);
        EXPECT_FALSE(outcome.ok) << text;
        EXPECT_FALSE(outcome.error.empty()) << text;
        EXPECT_EQ(host.state.schedule->get().alarms, before) << text;
    }
}

TEST(ScheduleDecodingValues, TwoAlarmsWithOneIdAreRefusedByName) {
    HostFixture host;
    const auto outcome = host.call(
        "set_schedule", R"({"alarms":[{"id":1,"triggerAt":1700000060000,"kind":"adhan","title":"t","body":"b"},)"
                        R"({"id":-42,"triggerAt":1700000060000,"kind":"adhan","title":"t","body":"b"},)"
                        R"({"id":-42,"triggerAt":1700000090000,"kind":"reminder","title":"t","body":"b"}]})");
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, "invalid args `alarms` for command `set_schedule`: duplicate alarm id `-42`");
    EXPECT_TRUE(host.state.schedule->get().alarms.empty());
}

// A huge bad input comes back cut to a few hundred bytes and marked, whichever part quotes it.
TEST(ErrorTexts, QuoteAtMostTheStartOfABadInput) {
    HostFixture host;
    const std::string huge(10 * 1024 * 1024, 'x');
    // Two-byte letters after one ASCII byte: a cut at kMaxEchoBytes would split a letter.
    const std::string arabic_huge = [] {
        std::string s = "a";
        for (int i = 0; i < 200'000; ++i) s += "\xD9\x86";
        return s;
    }();
    const std::string cut = std::string(kMaxEchoBytes, 'x') + "\xE2\x80\xA6";
    struct Case {
        std::string command, args, expected;
    };
    const Case cases[] = {
        {"set_tray_tooltip", R"({"text":{")" + huge + R"(":1,")" + huge + R"(":2}})",
         "invalid args `text` for command `set_tray_tooltip`: duplicate field `" + cut + "`"},
        {"log_message", R"({"level":")" + huge + R"(","message":"m"})",
         "invalid args `level` for command `log_message`: unknown variant `" + cut + "`"},
        {"set_schedule", R"({"alarms":")" + huge + R"("})",
         "invalid args `alarms` for command `set_schedule`: invalid type: string \"" + cut + "\""},
        {"set_tray_tooltip", R"({"text":")" + huge, "invalid args for command `set_tray_tooltip`: "},
        {"log_message", R"({"level":")" + arabic_huge + R"(","message":"m"})",
         "invalid args `level` for command `log_message`: unknown variant `" +
             arabic_huge.substr(0, kMaxEchoBytes - 1) + "\xE2\x80\xA6`"},
    };
    for (const Case& c : cases) {
        const auto outcome = host.call(c.command, c.args);
        EXPECT_FALSE(outcome.ok);
        EXPECT_LT(outcome.error.size(), 1024u) << c.expected;
        EXPECT_EQ(outcome.error.substr(0, c.expected.size()), c.expected);
    }
}

TEST(ScheduleDecodingValues, NullAndMissingOptionalsComeBackAsNull) {
    HostFixture host;
    const auto outcome = host.call(
        "set_schedule",
        R"({"alarms":[{"url":null,"body":"b","title":"t","kind":"adhan","triggerAt":1700000060000,"id":9223372036854775807}]})");
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.value.dump(), "1");

    const auto next = host.call("next_alarm", "");
    ASSERT_TRUE(next.ok);
    // Compared as plain JSON objects: the page reads fields by name.
    EXPECT_EQ(
        nlohmann::json::parse(next.value.dump()),
        nlohmann::json::parse(
            R"({"id":9223372036854775807,"triggerAt":1700000060000,"kind":"adhan","event":null,"title":"t","body":"b","sound":null,"url":null})"));
}

TEST(ScheduleDecodingValues, EveryFieldIsKept) {
    HostFixture host;
    ASSERT_TRUE(host.call("set_schedule", R"({"alarms":[)" + kGood + "]}").ok);
    const Alarm expected{7, 1700000060000, "adhan", "fajr", "t", "b", "bundled:nabawi", std::nullopt};
    EXPECT_EQ(host.state.schedule->get().alarms, std::vector<Alarm>{expected});
}

struct PrefsCase {
    const char* name;
    std::string args;
    std::optional<Preferences> stored;  // nullopt: the call fails and the defaults stay
};
void PrintTo(const PrefsCase& c, std::ostream* os) { *os << c.name; }

class PreferencesDecoding : public ::testing::TestWithParam<PrefsCase> {};

TEST_P(PreferencesDecoding, StoresBothFieldsOrNothing) {
    const PrefsCase& c = GetParam();
    HostFixture host;
    const CommandOutcome outcome = host.call("set_preferences", c.args);
    EXPECT_EQ(outcome.ok, c.stored.has_value()) << outcome.error;
    if (outcome.ok) {
        EXPECT_TRUE(outcome.value.is_null());
    } else {
        EXPECT_FALSE(outcome.error.empty());
    }
    EXPECT_EQ(host.state.preferences.get(), c.stored.value_or(Preferences{0.9f, true}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreferencesDecoding,
    ::testing::Values(
        PrefsCase{"integer_volume_is_a_float", R"({"prefs":{"volume":1,"showWindowOnAdhan":false}})",
                  Preferences{1.0f, false}},
        PrefsCase{"fraction_volume", R"({"prefs":{"volume":0.35,"showWindowOnAdhan":true}})", Preferences{0.35f, true}},
        PrefsCase{"volume_stored_as_sent", R"({"prefs":{"volume":5.0,"showWindowOnAdhan":true}})",
                  Preferences{5.0f, true}},
        PrefsCase{"negative_volume_stored_as_sent", R"({"prefs":{"volume":-1,"showWindowOnAdhan":true}})",
                  Preferences{-1.0f, true}},
        PrefsCase{"extra_key_ignored", R"({"prefs":{"volume":0.5,"showWindowOnAdhan":true,"theme":"x"}})",
                  Preferences{0.5f, true}},
        PrefsCase{"missing_flag_fails", R"({"prefs":{"volume":0.5}})", std::nullopt},
        PrefsCase{"volume_as_text_fails", R"({"prefs":{"volume":"1","showWindowOnAdhan":true}})", std::nullopt},
        PrefsCase{"flag_as_number_fails", R"({"prefs":{"volume":1,"showWindowOnAdhan":1}})", std::nullopt},
        PrefsCase{"null_volume_fails", R"({"prefs":{"volume":null,"showWindowOnAdhan":true}})", std::nullopt},
        PrefsCase{"duplicate_volume_fails", R"({"prefs":{"volume":0.5,"volume":0.6,"showWindowOnAdhan":true}})",
                  std::nullopt},
        PrefsCase{"missing_prefs_fails", R"({"volume":0.5,"showWindowOnAdhan":true})", std::nullopt},
        PrefsCase{"media_pause_off", R"({"prefs":{"volume":0.5,"showWindowOnAdhan":true,"pauseMediaOnAdhan":false}})",
                  Preferences{0.5f, true, false}},
        PrefsCase{"media_pause_on", R"({"prefs":{"volume":0.5,"showWindowOnAdhan":false,"pauseMediaOnAdhan":true}})",
                  Preferences{0.5f, false, true}},
        // A page from before the setting sends no such field: the pause stays on.
        PrefsCase{"media_pause_absent_is_on", R"({"prefs":{"volume":0.5,"showWindowOnAdhan":true}})",
                  Preferences{0.5f, true, true}},
        PrefsCase{"media_pause_null_is_on",
                  R"({"prefs":{"volume":0.5,"showWindowOnAdhan":true,"pauseMediaOnAdhan":null}})",
                  Preferences{0.5f, true, true}},
        PrefsCase{"media_pause_as_text_fails",
                  R"({"prefs":{"volume":0.5,"showWindowOnAdhan":true,"pauseMediaOnAdhan":"no"}})", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace noravel::test
