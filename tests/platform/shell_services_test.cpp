#include "platform/shell_services.hpp"
#include "core/strict_json.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using noravel::ShellReply;
using noravel::StrictArgs;

using platform_test::Answer;

class RecordingSink final : public noravel::ShellReplySink {
public:
    void answer(bool ok, nlohmann::json value, std::string error) override {
        answers.push_back({ok, std::move(value), std::move(error)});
    }
    std::vector<Answer> answers;
};

std::vector<Answer> call_text(const noravel::ShellServices& services, const std::string& name,
                              std::string_view args_json) {
    auto sink = std::make_shared<RecordingSink>();
    services.call(name, args_json, ShellReply(sink));
    return sink->answers;
}

std::vector<Answer> call(const noravel::ShellServices& services, const std::string& name, const nlohmann::json& args) {
    return call_text(services, name, args.is_null() ? std::string() : args.dump());
}

TEST(ShellServices, RunsTheRegisteredHandlerWithItsArguments) {
    noravel::ShellServices services;
    services.add("test:echo", noravel::ServiceKind::immediate, {"x"},
                 [](const StrictArgs& args, ShellReply reply) { reply.resolve(args.root().at("x")); });
    auto answers = call(services, "test:echo", {{"x", 7}});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].ok);
    EXPECT_EQ(answers[0].value, 7);
}

TEST(ShellServices, UnknownNamesAndThrowingHandlersAreRejected) {
    noravel::ShellServices services;
    services.add("test:throws", noravel::ServiceKind::immediate, {},
                 [](const StrictArgs&, ShellReply) { throw std::invalid_argument("bad `kind`"); });
    auto unknown = call(services, "test:nothing", nlohmann::json::object());
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_FALSE(unknown[0].ok);
    EXPECT_EQ(unknown[0].error, "unknown shell service: test:nothing");
    auto thrown = call(services, "test:throws", nlohmann::json::object());
    ASSERT_EQ(thrown.size(), 1u);
    EXPECT_EQ(thrown[0].error, "bad `kind`");
}

TEST(ShellServices, OnlyTheFirstAnswerCountsAndADroppedCallIsRejected) {
    noravel::ShellServices services;
    services.add("test:twice", noravel::ServiceKind::immediate, {}, [](const StrictArgs&, ShellReply reply) {
        reply.resolve(true);
        reply.reject("late");
        reply.resolve(false);
    });
    auto twice = call(services, "test:twice", nlohmann::json(nullptr));
    ASSERT_EQ(twice.size(), 1u);
    EXPECT_EQ(twice[0].value, true);

    services.add("test:drops", noravel::ServiceKind::immediate, {}, [](const StrictArgs&, ShellReply) {});
    auto dropped = call(services, "test:drops", nlohmann::json(nullptr));
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_FALSE(dropped[0].ok);
    EXPECT_EQ(dropped[0].error, "no answer");
}

TEST(ShellServices, AnswersLaterFromAnotherThread) {
    noravel::ShellServices services;
    std::optional<ShellReply> kept;
    services.add("test:later", noravel::ServiceKind::immediate, {},
                 [&](const StrictArgs&, ShellReply reply) { kept = reply; });
    auto sink = std::make_shared<RecordingSink>();
    services.call("test:later", nlohmann::json(nullptr), ShellReply(sink));
    EXPECT_TRUE(sink->answers.empty());
    std::thread([&] { kept->resolve("/home/u/a.mp3"); }).join();
    kept.reset();
    ASSERT_EQ(sink->answers.size(), 1u);
    EXPECT_EQ(sink->answers[0].value, "/home/u/a.mp3");
}

// Every service refuses what it does not take in the commands' own words.
TEST(ShellServices, ArgumentsAreCheckedBeforeTheHandlerRuns) {
    noravel::ShellServices services;
    int ran = 0;
    services.add("test:version", noravel::ServiceKind::immediate, {"version"},
                 [&](const StrictArgs&, ShellReply reply) {
                     ++ran;
                     reply.resolve(nullptr);
                 });
    struct Case {
        std::string args, error;
    };
    const Case cases[] = {
        {R"({"version":"1.0","extra":1})",
         "invalid args `extra` for command `test:version`: unknown field `extra`, expected `version`"},
        {R"([1,2])", "invalid args for command `test:version`: invalid type: array, expected an object"},
        {R"({"version":"1","version":"2"})", "invalid args `version` for command `test:version`: duplicate field"},
        {R"({"version":)", "invalid args for command `test:version`: "},
        {R"({"version":")" + std::string(noravel::kMaxArgumentBytes, 'v') + R"("})",
         "invalid args for command `test:version`: invalid length " + std::to_string(noravel::kMaxArgumentBytes + 14) +
             ", expected at most " + std::to_string(noravel::kMaxArgumentBytes) + " bytes"},
    };
    for (const Case& c : cases) {
        const auto answers = call_text(services, "test:version", c.args);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_FALSE(answers[0].ok);
        EXPECT_EQ(answers[0].error.substr(0, c.error.size()), c.error) << answers[0].error.substr(0, 300);
    }
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(call_text(services, "test:version", "").at(0).ok) << "no text: no arguments";
    EXPECT_TRUE(call(services, "test:version", nlohmann::json{{"version", "1.0"}}).at(0).ok);
    EXPECT_EQ(ran, 2);
}

TEST(ShellServices, EachHostOwnsItsOwnEntries) {
    auto first = std::make_unique<noravel::ShellServices>();
    first->add("test:a", noravel::ServiceKind::job, {}, [](const StrictArgs&, ShellReply r) { r.resolve(1); });
    noravel::ShellServices second;
    EXPECT_EQ(call(second, "test:a", nlohmann::json::object()).at(0).error, "unknown shell service: test:a");
    ASSERT_EQ(first->list().size(), 1u);
    EXPECT_EQ(first->list()[0].name, "test:a");
    EXPECT_EQ(first->list()[0].kind, noravel::ServiceKind::job);
    first.reset();  // what its handlers hold goes with it
}

}  // namespace
