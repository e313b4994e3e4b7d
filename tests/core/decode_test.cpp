// Strict decoding of the page's arguments, observed through whole commands: a call either
// applies everything or fails with an argument error and changes nothing.
#include <gtest/gtest.h>

#include <string>

#include "host_fixture.hpp"

namespace noravel::test {
namespace {

const std::string kGood =
    R"({"id":7,"triggerAt":1700000060000,"kind":"adhan","event":"fajr","title":"t","body":"b","sound":"bundled:nabawi","url":null})";

struct ScheduleCase {
    const char* name;
    std::string args;
    std::string error;  // empty: accepted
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
    if (c.error.empty()) {
        EXPECT_TRUE(outcome.ok) << outcome.error;
    } else {
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(host.state.schedule->get().alarms, before);
    }
}

const std::string kPrefix = "invalid args `alarms` for command `set_schedule`: ";

INSTANTIATE_TEST_SUITE_P(
    Cases, ScheduleDecoding,
    ::testing::Values(
        ScheduleCase{"extra_key_accepted",
                     R"({"alarms":[{"id":1,"triggerAt":1700000060000,"kind":"adhan","title":"t","body":"b","pageOnly":{"x":[1,2]}}]})",
                     ""},
        ScheduleCase{"extra_argument_accepted", R"({"alarms":[],"other":1})", ""},
        ScheduleCase{"missing_id_fails_whole_call",
                     R"({"alarms":[)" + kGood + R"(,{"triggerAt":1700000060000,"kind":"adhan","title":"t","body":"b"}]})",
                     kPrefix + "missing field `id`"},
        ScheduleCase{"key_case_matters", R"({"alarms":[{"ID":1,"triggerAt":1,"kind":"a","title":"t","body":"b"}]})",
                     kPrefix + "missing field `id`"},
        ScheduleCase{"trigger_with_fraction_fails",
                     R"({"alarms":[{"id":1,"triggerAt":1.5,"kind":"adhan","title":"t","body":"b"}]})",
                     kPrefix + "invalid type: floating point `1.5`, expected i64 at field `triggerAt`"},
        ScheduleCase{"trigger_with_exponent_is_not_an_integer",
                     R"({"alarms":[{"id":1,"triggerAt":1.0e3,"kind":"adhan","title":"t","body":"b"}]})",
                     kPrefix + "invalid type: floating point `1000.0`, expected i64 at field `triggerAt`"},
        ScheduleCase{"integral_values_succeed",
                     R"({"alarms":[{"id":-3,"triggerAt":1700000060000,"kind":"adhan","title":"t","body":"b"}]})", ""},
        ScheduleCase{"int64_max_accepted",
                     R"({"alarms":[{"id":9223372036854775807,"triggerAt":9223372036854775807,"kind":"a","title":"t","body":"b"}]})",
                     ""},
        ScheduleCase{"int64_min_accepted",
                     R"({"alarms":[{"id":-9223372036854775808,"triggerAt":1700000060000,"kind":"a","title":"t","body":"b"}]})",
                     ""},
        ScheduleCase{"above_int64_fails",
                     R"({"alarms":[{"id":9223372036854775808,"triggerAt":1,"kind":"a","title":"t","body":"b"}]})",
                     kPrefix + "invalid value: integer `9223372036854775808`, expected i64 at field `id`"},
        ScheduleCase{"below_int64_fails",
                     R"({"alarms":[{"id":1,"triggerAt":-9223372036854775809,"kind":"a","title":"t","body":"b"}]})",
                     kPrefix + "invalid type: floating point `-9.223372036854776e+18`, expected i64 at field `triggerAt`"},
        ScheduleCase{"duplicate_key_fails",
                     R"({"alarms":[{"id":1,"id":2,"triggerAt":1700000060000,"kind":"a","title":"t","body":"b"}]})",
                     kPrefix + "duplicate field `id`"},
        ScheduleCase{"duplicate_key_deep_inside_an_alarm_fails",
                     R"({"alarms":[{"id":1,"triggerAt":1700000060000,"kind":"a","title":"t","body":"b","x":[{"k":1,"k":2}]}]})",
                     kPrefix + "duplicate field `k`"},
        ScheduleCase{"duplicate_argument_fails", R"({"alarms":[],"alarms":[]})", kPrefix + "duplicate field `alarms`"},
        ScheduleCase{"id_as_string_fails", R"({"alarms":[{"id":"1","triggerAt":1,"kind":"a","title":"t","body":"b"}]})",
                     kPrefix + "invalid type: string \"1\", expected i64 at field `id`"},
        ScheduleCase{"kind_as_number_fails", R"({"alarms":[{"id":1,"triggerAt":1,"kind":5,"title":"t","body":"b"}]})",
                     kPrefix + "invalid type: integer `5`, expected a string at field `kind`"},
        ScheduleCase{"required_null_fails", R"({"alarms":[{"id":1,"triggerAt":1,"kind":"a","title":null,"body":"b"}]})",
                     kPrefix + "invalid type: null, expected a string at field `title`"},
        ScheduleCase{"optional_of_wrong_type_fails",
                     R"({"alarms":[{"id":1,"triggerAt":1,"kind":"a","title":"t","body":"b","sound":true}]})",
                     kPrefix + "invalid type: boolean `true`, expected a string at field `sound`"},
        ScheduleCase{"alarm_not_an_object_fails", R"({"alarms":[5]})",
                     kPrefix + "invalid type: integer `5`, expected struct Alarm"},
        ScheduleCase{"alarms_not_a_list_fails", R"({"alarms":{}})", kPrefix + "invalid type: map, expected a sequence"},
        ScheduleCase{"missing_argument_fails", R"({})", kPrefix + "missing required key `alarms`"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScheduleDecodingValues, TextThatIsNotJsonFailsWithTheParserReason) {
    HostFixture host;
    for (const char* text : {R"({"alarms":[)", "[1,]", "{'alarms':[]}"}) {
        const auto outcome = host.call("set_schedule", text);
        EXPECT_FALSE(outcome.ok);
        EXPECT_TRUE(outcome.error.starts_with("invalid args for command `set_schedule`: ")) << outcome.error;
        EXPECT_NE(outcome.error.find("parse error"), std::string::npos) << outcome.error;
    }
}

TEST(ScheduleDecodingValues, NullAndMissingOptionalsAreNoneAndEncodeInFixedOrder) {
    HostFixture host;
    const auto outcome = host.call(
        "set_schedule",
        R"({"alarms":[{"url":null,"body":"b","title":"t","kind":"adhan","triggerAt":1700000060000,"id":9223372036854775807}]})");
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.value.dump(), "1");

    const auto next = host.call("next_alarm", "");
    ASSERT_TRUE(next.ok);
    EXPECT_EQ(next.value.dump(),
              R"({"id":9223372036854775807,"triggerAt":1700000060000,"kind":"adhan","event":null,"title":"t","body":"b","sound":null,"url":null})");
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
        EXPECT_TRUE(outcome.error.starts_with("invalid args `prefs` for command `set_preferences`: ")) << outcome.error;
    }
    EXPECT_EQ(host.state.preferences.get(), c.stored.value_or(Preferences{0.9f, true}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreferencesDecoding,
    ::testing::Values(
        PrefsCase{"integer_volume_is_a_float", R"({"prefs":{"volume":1,"showWindowOnAdhan":false}})", Preferences{1.0f, false}},
        PrefsCase{"fraction_volume", R"({"prefs":{"volume":0.35,"showWindowOnAdhan":true}})", Preferences{0.35f, true}},
        PrefsCase{"volume_stored_as_sent", R"({"prefs":{"volume":5.0,"showWindowOnAdhan":true}})", Preferences{5.0f, true}},
        PrefsCase{"negative_volume_stored_as_sent", R"({"prefs":{"volume":-1,"showWindowOnAdhan":true}})", Preferences{-1.0f, true}},
        PrefsCase{"extra_key_ignored", R"({"prefs":{"volume":0.5,"showWindowOnAdhan":true,"theme":"x"}})", Preferences{0.5f, true}},
        PrefsCase{"missing_flag_fails", R"({"prefs":{"volume":0.5}})", std::nullopt},
        PrefsCase{"volume_as_text_fails", R"({"prefs":{"volume":"1","showWindowOnAdhan":true}})", std::nullopt},
        PrefsCase{"flag_as_number_fails", R"({"prefs":{"volume":1,"showWindowOnAdhan":1}})", std::nullopt},
        PrefsCase{"null_volume_fails", R"({"prefs":{"volume":null,"showWindowOnAdhan":true}})", std::nullopt},
        PrefsCase{"duplicate_volume_fails", R"({"prefs":{"volume":0.5,"volume":0.6,"showWindowOnAdhan":true}})", std::nullopt},
        PrefsCase{"missing_prefs_fails", R"({"volume":0.5,"showWindowOnAdhan":true})", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace noravel::test
