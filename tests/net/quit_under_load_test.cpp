// Quitting while twenty recitation downloads and an update check wait on a server that never
// answers: the host's runner ends every one of them, long before libcurl's own time-out.
// bench/quit_under_load.sh runs it repeatedly and reports how long the shut-down took.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <thread>

#include "core/job_runner.hpp"
#include "core/updater.hpp"
#include "net/curl_http.hpp"
#include "recitation_fixture.hpp"

namespace noravel::test {
namespace {

// Listens on loopback and never accepts: connections complete in the kernel's backlog, and
// nothing is ever read or answered.
class SilentServer {
public:
    SilentServer() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd_, 64) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("cannot listen on loopback");
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() { close(fd_); }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    // Connections waiting to be accepted (for a listening socket the kernel reports them here).
    unsigned waiting() const {
        tcp_info info{};
        socklen_t size = sizeof info;
        if (getsockopt(fd_, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return 0;
        return info.tcpi_unacked;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Collects every answer, by call, and says when all have come.
class Answers {
public:
    void add(const std::string& call, bool ok, nlohmann::json value, std::string error) {
        std::lock_guard lock(mutex_);
        got_[call].push_back({ok, std::move(value), std::move(error)});
        changed_.notify_all();
    }
    bool wait_for(std::size_t calls) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return got_.size() >= calls; });
    }
    std::map<std::string, std::vector<CommandOutcome>> all() {
        std::lock_guard lock(mutex_);
        return got_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, std::vector<CommandOutcome>> got_;
};

class NoEvents final : public EventEmitter {
public:
    void emit(const std::string&, const nlohmann::ordered_json&) override {}
};

TEST(QuitUnderLoad, DownloadsAndAnUpdateCheckOnASilentServerAllEndWhenTheRunnerShutsDown) {
    LogCapture log;
    SilentServer silent;
    HostFixture host;
    TempResources files{};
    CurlOptions options;
    options.allow_plain_http = true;
    options.stop = host.jobs.stopping();
    CurlHttpClient http(options);
    RecitationDeps deps{files.root() / "recitations", RecitationServer{"http://" + silent.address(), true}, http,
                        host.events};
    host.ctx.recitations = &deps;

    UpdaterConfig config;
    config.manifest_url = "https://" + silent.address() + "/latest.json";
    config.platform = "linux-x86_64";
    config.running_version = "0.11.0";
    NoEvents events;
    auto updater = std::make_shared<Updater>(config, http, events, [] { return std::nullopt; });
    Answers answers;
    // The check first, so that it is running, not queued, when the runner shuts down; it is
    // answered the way the updater service answers.
    Job check;
    check.key = "updater:check";
    check.run = [&](JobContext&) {
        try {
            updater->check();
            answers.add("updater:check", true, nullptr, {});
        } catch (const std::exception& e) {
            answers.add("updater:check", false, nullptr, e.what());
        }
    };
    check.dropped = [&] { answers.add("updater:check", false, nullptr, "dropped before it ran"); };
    ASSERT_TRUE(host.jobs.submit(std::move(check)));
    constexpr int kDownloads = 20;
    // Each with a folder of its own: downloads of the same file share one fetch.
    for (int i = 0; i < kDownloads; ++i) {
        const std::string key = "qari:" + std::to_string(i);
        ASSERT_TRUE(dispatch_async_command(
            host.ctx, "download_recitation", download_args(ayahs(3), "qari" + std::to_string(i), "Qari_64kbps", key),
            [&answers, key](CommandOutcome o) { answers.add(key, o.ok, o.value, o.error); }));
    }
    ASSERT_EQ(host.jobs.pending(), kDownloads + 1u);
    // Quit once every worker is inside a request the server will never answer.
    const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (silent.waiting() < JobRunner::kDefaultWorkers && std::chrono::steady_clock::now() < patience)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(silent.waiting(), JobRunner::kDefaultWorkers) << "the check and three downloads connected";

    const auto began = std::chrono::steady_clock::now();
    // Far below libcurl's own 60 s time-out: only the runner's cancel can end them this soon.
    ASSERT_TRUE(host.jobs.shut_down(std::chrono::seconds(30)));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    std::cout << "shut_down took " << took.count() << " ms\n";
    RecordProperty("shut_down_ms", static_cast<int>(took.count()));

    ASSERT_TRUE(answers.wait_for(kDownloads + 1)) << "every call answered";
    int cancelled_while_running = 0;
    for (const auto& [call, outcomes] : answers.all()) {
        ASSERT_EQ(outcomes.size(), 1u) << call << " answered once";
        const CommandOutcome& o = outcomes.front();
        if (call == "updater:check") {
            EXPECT_FALSE(o.ok);
            EXPECT_NE(o.error.find("cancelled: the app is closing"), std::string::npos) << o.error;
        } else if (o.ok) {
            EXPECT_EQ(o.value, false) << call << ": dropped from the queue, answered as not complete";
        } else {
            ++cancelled_while_running;
            EXPECT_NE(o.error.find("cancelled: the app is closing"), std::string::npos) << call << ": " << o.error;
        }
    }
    EXPECT_EQ(cancelled_while_running, static_cast<int>(JobRunner::kDefaultWorkers) - 1)
        << "the pool was full: the check and three downloads";
    const auto warnings = log.warnings();
    EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                            [](const std::string& w) { return w.starts_with("recitation download qari:"); }),
              cancelled_while_running)
        << "each download that failed left one warning naming its key";
}

}  // namespace
}  // namespace noravel::test
