// The host's half of the bridge contract: the operations the host registers are exactly the
// lines of ui/bridge/operations.txt, which the page's own test holds its wrappers to.
#include "platform/operations.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../core/host_fixture.hpp"
#include "core/tooltip_plan.hpp"
#include "platform/dialogs.hpp"
#include "platform/notifications.hpp"

namespace noravel {
namespace {

class NoNotifier final : public Notifier {
public:
    void notify(const std::string&, const std::string&, const std::string&) override {}
};

class NoEvents final : public EventEmitter {
public:
    void emit(const std::string&, const nlohmann::ordered_json&) override {}
};

class NoHttp final : public HttpClient {
public:
    std::unique_ptr<HttpSession> open_session() override { throw std::runtime_error("no network in this test"); }
};

// Every shell service of the host, over parts that reach nothing outside the test.
struct AllServices {
    NoNotifier notifier;
    NoEvents events;
    NoHttp http;
    JobRunner jobs;
    ShellServices services;
    AllServices() {
        register_shell_services(
            services,
            ServiceParts{notifier, nullptr, jobs,
                         std::make_shared<Updater>(UpdaterConfig{}, http, events, [] { return std::nullopt; }),
                         [](std::filesystem::path) {}, *parse_recitation_server(kDefaultRecitationServer),
                         [](std::function<void(bool)> done) { done(false); }});
    }
};

class RecordingSink final : public ShellReplySink {
public:
    void answer(bool ok, nlohmann::json, std::string error) override {
        answered = true;
        refused = !ok;
        text = std::move(error);
    }
    bool answered = false, refused = false;
    std::string text;
};

TEST(Operations, TheHostRegistersExactlyThePageContractList) {
    AllServices all;
    ShellServices& services = all.services;
    std::ifstream in(std::string(NORAVEL_SOURCE_DIR) + "/ui/bridge/operations.txt");
    ASSERT_TRUE(in) << "ui/bridge/operations.txt";
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(operation_list(services), expected.str())
        << "a page-callable operation was added or removed: update ui/bridge/operations.txt and its wrapper";
}

// A command and a shell service refuse a bad argument in the same words, whatever their kind:
// an unknown key, a wrong type, a value out of range, a string too long.
TEST(Operations, EveryOperationRefusesBadArgumentsInTheSameWords) {
    struct Case {
        const char* channel;  // "invoke" or "plugin", as the page calls it
        const char* name;
        std::string args;
        std::string error;
    };
    const std::string tooltip(kMaxTooltipTextBytes + 1, 't');
    const std::string title(kMaxNotificationTextBytes + 1, 't');
    const std::string too_long = std::to_string(kMaxTooltipTextBytes + 1);
    const std::vector<Case> cases = {
        // immediate commands
        {"invoke", "play_adhan", R"({"sound":3})",
         "invalid args `sound` for command `play_adhan`: invalid type: integer `3`, expected a string"},
        {"invoke", "set_tray_tooltip", R"({"text":")" + tooltip + R"("})",
         "invalid args `text` for command `set_tray_tooltip`: invalid length " + too_long + ", expected at most " +
             std::to_string(kMaxTooltipTextBytes) + " bytes"},
        {"invoke", "stop_adhan", R"({"now":true})",
         "invalid args `now` for command `stop_adhan`: unknown field `now`, expected no arguments"},
        {"invoke", "log_message", R"({"level":"loud","message":"m"})",
         "invalid args `level` for command `log_message`: unknown variant `loud`, expected `warning` or `error`"},
        // commands run as jobs
        {"invoke", "download_recitation", R"({"key":1,"reciter":"r","folder":"f","files":[]})",
         "invalid args `key` for command `download_recitation`: invalid type: integer `1`, expected a string"},
        {"invoke", "recitation_paths", R"({"reciter":"r","files":[],"x":1})",
         "invalid args `x` for command `recitation_paths`: unknown field `x`, expected `reciter`, `files`"},
        // immediate services
        {"plugin", "notification:notify", R"({"title":3})",
         "invalid args `title` for command `notification:notify`: invalid type: integer `3`, expected a string"},
        {"plugin", "notification:notify", R"({"title":")" + title + R"("})",
         "invalid args `title` for command `notification:notify`: invalid length " +
             std::to_string(kMaxNotificationTextBytes + 1) + ", expected at most " +
             std::to_string(kMaxNotificationTextBytes) + " bytes"},
        {"plugin", "autostart:enable", R"({"now":true})",
         "invalid args `now` for command `autostart:enable`: unknown field `now`, expected no arguments"},
        // services answered later, from a dialog
        {"plugin", "dialog:ask", R"({"message":"m","kind":"loud"})",
         "invalid args `kind` for command `dialog:ask`: unknown variant `loud`, expected `info`, `warning` or `error`"},
        {"plugin", "dialog:open", R"({"filterName":"f","extensions":["mp3","*"]})",
         "invalid args `extensions` for command `dialog:open`: invalid value: `*`, expected up to " +
             std::to_string(kMaxExtensionBytes) + " letters and digits"},
        {"plugin", "dialog:save", R"({"fileName":"a","filterName":"f","extensions":["ics"],"contents":12})",
         "invalid args `contents` for command `dialog:save`: invalid type: integer `12`, expected a string"},
        // services run as jobs
        {"plugin", "updater:download_and_install", R"({"version":12})",
         "invalid args `version` for command `updater:download_and_install`: invalid type: integer `12`, expected a "
         "string"},
        {"plugin", "updater:check", R"({"channel":"beta"})",
         "invalid args `channel` for command `updater:check`: unknown field `channel`, expected no arguments"},
    };
    test::HostFixture host;
    AllServices all;
    for (const Case& c : cases) {
        std::string error;
        if (std::string_view(c.channel) == "invoke") {
            const CommandOutcome outcome = host.call(c.name, c.args);
            EXPECT_FALSE(outcome.ok) << c.name;
            error = outcome.error;
        } else {
            auto sink = std::make_shared<RecordingSink>();
            all.services.call(c.name, std::string_view(c.args), ShellReply(sink));
            ASSERT_TRUE(sink->answered) << c.name << ": refused before anything runs, so at once";
            EXPECT_TRUE(sink->refused) << c.name;
            error = sink->text;
        }
        EXPECT_EQ(error, c.error) << c.channel << " " << c.name;
    }
    EXPECT_TRUE(host.journal.entries().empty()) << "a refused call changes nothing";
}

}  // namespace
}  // namespace noravel
