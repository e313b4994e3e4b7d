// The notification, start-at-login and recitation-server services as the page reaches them by name.
#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/app_paths.hpp"
#include "platform/autostart.hpp"
#include "platform/notifications.hpp"
#include "platform/recitation_server.hpp"
#include "platform/shell_services.hpp"

namespace fs = std::filesystem;
using namespace noravel;
using nlohmann::json;

namespace {

// ok → the value, otherwise the error text as a string; null when never answered.
// The services of one test, as a host would own them.
ShellServices services;

json ask(const std::string& name, const json& args = json::object()) {
    struct Sink final : ShellReplySink {
        std::shared_ptr<json> out;
        void answer(bool ok, json value, std::string error) override {
            *out = ok ? json{{"ok", std::move(value)}} : json{{"error", std::move(error)}};
        }
    };
    auto sink = std::make_shared<Sink>();
    sink->out = std::make_shared<json>();
    auto out = sink->out;
    services.call(name, args, ShellReply(sink));
    return *out;
}

struct RecordingNotifier final : Notifier {
    std::vector<std::pair<std::string, std::string>> sent;
    void notify(const std::string& title, const std::string& body, const std::string&) override {
        sent.emplace_back(title, body);
    }
};

}  // namespace

TEST(NotificationServices, PermissionIsGrantedAndNotifySendsTitleAndBody) {
    RecordingNotifier notifier;
    register_notification_services(services, notifier);
    EXPECT_EQ(ask("notification:is_permission_granted"), json({{"ok", true}}));
    EXPECT_EQ(ask("notification:request_permission"), json({{"ok", "granted"}}));
    EXPECT_EQ(ask("notification:notify", {{"title", "تذكير"}, {"body", "العصر بعد ١٠ دقائق"}}),
              json({{"ok", nullptr}}));
    EXPECT_EQ(ask("notification:notify", {{"title", "بلا نص"}}), json({{"ok", nullptr}}));
    using Sent = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(notifier.sent, (Sent{{"تذكير", "العصر بعد ١٠ دقائق"}, {"بلا نص", ""}}));

    for (const json& bad : {json::object(), json{{"title", 3}}, json{{"title", "t"}, {"body", false}},
                            json{{"title", std::string(kMaxNotificationTextBytes + 1, 'x')}}}) {
        EXPECT_TRUE(ask("notification:notify", bad).contains("error")) << bad.dump();
    }
    EXPECT_EQ(notifier.sent.size(), 2u);
}

TEST(AutostartServices, EnableDisableAndQueryTheEntryOfThisExecutable) {
    gchar* dir = g_dir_make_tmp("noravel-services-XXXXXX", nullptr);
    ASSERT_NE(dir, nullptr);
    setenv("XDG_CONFIG_HOME", dir, 1);
    const fs::path entry = fs::path(dir) / "autostart" / "com.kelvadro.noravel.desktop";
    register_autostart_services(services);

    EXPECT_EQ(ask("autostart:is_enabled"), json({{"ok", false}}));
    EXPECT_EQ(ask("autostart:enable"), json({{"ok", nullptr}}));
    EXPECT_EQ(ask("autostart:enable"), json({{"ok", nullptr}}));
    EXPECT_EQ(ask("autostart:is_enabled"), json({{"ok", true}}));
    ASSERT_TRUE(fs::exists(entry));
    GKeyFile* kf = g_key_file_new();
    ASSERT_TRUE(g_key_file_load_from_file(kf, entry.c_str(), G_KEY_FILE_NONE, nullptr));
    gchar* exec = g_key_file_get_string(kf, G_KEY_FILE_DESKTOP_GROUP, "Exec", nullptr);
    g_key_file_free(kf);
    gchar** argv = nullptr;
    ASSERT_TRUE(g_shell_parse_argv(exec, nullptr, &argv, nullptr));
    g_free(exec);
    EXPECT_EQ(std::vector<std::string>(argv, argv + g_strv_length(argv)),
              (std::vector<std::string>{current_executable()->string(), "--hidden"}));
    g_strfreev(argv);

    EXPECT_EQ(ask("autostart:disable"), json({{"ok", nullptr}}));
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_EQ(ask("autostart:is_enabled"), json({{"ok", false}}));

    // No usable configuration folder: an error for the page, not a crash.
    unsetenv("XDG_CONFIG_HOME");
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    unsetenv("HOME");
    EXPECT_TRUE(ask("autostart:enable").contains("error"));
    if (!home.empty()) setenv("HOME", home.c_str(), 1);
    fs::remove_all(dir);
    g_free(dir);
}

TEST(RecitationServices, TheServerIsTheOriginTheDownloadsUse) {
    register_recitation_services(services, *parse_recitation_server("http://127.0.0.1:8431/"));
    EXPECT_EQ(ask("recitation:server"), json({{"ok", "http://127.0.0.1:8431"}}));
    register_recitation_services(services, *parse_recitation_server(kDefaultRecitationServer));
    EXPECT_EQ(ask("recitation:server"), json({{"ok", "https://everyayah.com"}}));
}
