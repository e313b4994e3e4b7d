// The updater's shell services as the page calls them, the build's settings, and starting the
// installed program.
#include "platform/updater_service.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/log.hpp"
#include "core/minisign.hpp"
#include "platform/shell_services.hpp"
#include "test_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace noravel;

using platform_test::Answer;

class PromiseSink final : public ShellReplySink {
public:
    void answer(bool ok, nlohmann::json value, std::string error) override {
        promise.set_value({ok, std::move(value), std::move(error)});
    }
    std::promise<Answer> promise;
};

// The services of one test, as a host would own them.
ShellServices updater_services;

Answer call(const std::string& name, const nlohmann::json& args) {
    auto sink = std::make_shared<PromiseSink>();
    auto answer = sink->promise.get_future();
    updater_services.call(name, args, ShellReply(sink));
    EXPECT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready) << name;
    return answer.get();
}

class NoHttp final : public HttpClient {
public:
    std::unique_ptr<HttpSession> open_session() override { throw std::runtime_error("no network in this test"); }
};

class NoEvents final : public EventEmitter {
public:
    void emit(const std::string&, const nlohmann::ordered_json&) override {}
};

TEST(UpdaterServices, APackagedBuildRefusesAndRelaunchStartsTheInstalledProgram) {
    NoHttp http;
    NoEvents events;
    auto config = compiled_updater_config();
    config.self_update = false;
    auto updater =
        std::make_shared<Updater>(config, http, events, [] { return std::optional<fs::path>("/usr/bin/noravel"); });
    std::optional<fs::path> relaunched;
    JobRunner jobs;
    register_updater_services(updater_services, jobs, updater,
                              [&](fs::path program) { relaunched = std::move(program); });

    const auto check = call("updater:check", nlohmann::json::object());
    EXPECT_FALSE(check.ok);
    EXPECT_EQ(check.error, kUpdatesFromPackageManager);
    const auto install = call("updater:download_and_install", {{"version", "0.12.0"}});
    EXPECT_FALSE(install.ok);
    EXPECT_EQ(install.error, kUpdatesFromPackageManager);
    const auto bad_args = call("updater:download_and_install", {{"version", 12}});
    EXPECT_FALSE(bad_args.ok);
    EXPECT_NE(bad_args.error.find("version"), std::string::npos);

    const auto relaunch = call("process:relaunch", nlohmann::json::object());
    EXPECT_TRUE(relaunch.ok);
    EXPECT_EQ(relaunch.value, nullptr);
    EXPECT_EQ(relaunched, fs::path("/usr/bin/noravel"));
}

std::mutex logged_mutex;
std::vector<std::pair<LogLevel, std::string>> logged;

void record_line(LogLevel level, std::string_view message) {
    std::lock_guard lock(logged_mutex);
    logged.emplace_back(level, std::string(message));
}

TEST(UpdaterServices, ACheckWithoutANetworkWritesOneDebugLineAndNoWarning) {
    NoHttp http;
    NoEvents events;
    auto updater = std::make_shared<Updater>(compiled_updater_config(), http, events,
                                             [] { return std::optional<fs::path>("/usr/bin/noravel"); });
    JobRunner jobs;
    register_updater_services(updater_services, jobs, updater, [](fs::path) {});
    logged.clear();
    set_log_sink(record_line);
    const auto check = call("updater:check", nlohmann::json::object());
    const auto install = call("updater:download_and_install", {{"version", "0.12.0"}});
    set_log_sink(nullptr);

    EXPECT_FALSE(check.ok);
    EXPECT_FALSE(install.ok);
    std::lock_guard lock(logged_mutex);
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].first, LogLevel::debug);
    EXPECT_EQ(logged[0].second, "update check failed: " + check.error);
    EXPECT_EQ(logged[1].first, LogLevel::warning);
}

TEST(UpdaterServices, TheBuildSettingsNameAnHttpsManifestAndAValidKey) {
    const auto config = compiled_updater_config();
    EXPECT_TRUE(config.manifest_url.starts_with("https://")) << config.manifest_url;
    EXPECT_TRUE(config.manifest_url.ends_with("/latest.json")) << config.manifest_url;
    EXPECT_EQ(config.public_key.size(), 152u);
    EXPECT_NO_THROW(parse_public_key(config.public_key));
    EXPECT_EQ(config.running_version, "0.11.0");
    EXPECT_TRUE(config.platform.starts_with("linux-"));
}

TEST(UpdaterServices, TheRelaunchedProgramRunsOnItsOwn) {
    std::string pattern = (fs::temp_directory_path() / "noravel-relaunch-XXXXXX").string();
    const fs::path dir = mkdtemp(pattern.data());
    const fs::path program = dir / "noravel", out = dir / "out";
    std::ofstream(program) << "#!/bin/sh\necho \"$1\" > '" << out.string() << ".part'\nmv '" << out.string()
                           << ".part' '" << out.string() << "'\n";
    fs::permissions(program, fs::perms::owner_all);
    ASSERT_TRUE(spawn_detached(program, "--relaunched"));
    for (int i = 0; i < 100 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(out);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "--relaunched");
    EXPECT_FALSE(spawn_detached(dir / "missing", "--relaunched"));
    fs::remove_all(dir);
}

}  // namespace
