// Self-update end to end on loopback: a test HTTPS server with a test certificate authority,
// a key pair and releases signed by scripts/release.py, and a per-user install that the
// updater switches (or, for every kind of bad release, leaves as it was).
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <numeric>

#include "core/updater.hpp"
#include "net/curl_http.hpp"
#include "tls_server.hpp"
#include "update_fixture.hpp"

namespace noravel::test {
namespace {

const std::string kReleaseTool = std::string("/usr/bin/python3 '") + NORAVEL_SOURCE_DIR + "/scripts/release.py'";

std::string shell_output(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
        if (pclose(pipe) != 0) throw std::runtime_error("failed: " + command);
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

class EventLog final : public EventEmitter {
public:
    void emit(const std::string& name, const nlohmann::ordered_json& payload) override {
        std::lock_guard lock(mutex_);
        EXPECT_EQ(name, "update-progress");
        events_.push_back(payload);
    }
    std::vector<nlohmann::ordered_json> events() {
        std::lock_guard lock(mutex_);
        return events_;
    }

private:
    std::mutex mutex_;
    std::vector<nlohmann::ordered_json> events_;
};

struct Keys {
    fs::path secret;
    std::string public_key;  // the build's form
};

Keys make_keys(const fs::path& dir, const std::string& name) {
    const fs::path secret = dir / (name + ".key"), pub = dir / (name + ".pub");
    return {secret, shell_output(kReleaseTool + " keygen --secret-key '" + secret.string() + "' --public-key '" +
                                 pub.string() + "'")};
}

struct UpdateServer : ::testing::Test {
    PerUserRoot fx;
    fs::path site = fx.scratch() / "site";
    Keys keys = (fs::create_directory(site), make_keys(fx.scratch(), "publisher"));
    TlsServer tls{fx.scratch(), site};
    std::string origin = "https://localhost:" + std::to_string(tls.port());
    EventLog events;
    CurlHttpClient http{CurlOptions{.ca_file = tls.cert()}};

    UpdaterConfig config() const {
        return UpdaterConfig{origin + "/latest.json", keys.public_key, "linux-x86_64", "0.11.0"};
    }
    Updater updater(UpdaterConfig c) {
        return Updater(std::move(c), http, events, [this] { return std::optional<fs::path>(fx.executable()); });
    }

    // Puts a release archive on the server and signs it into latest.json; returns its size.
    // The archive holds `tree_version`'s tree (the release's own unless given).
    std::uintmax_t publish(const std::string& version, const std::string& url_path = "", const Keys* signer = nullptr,
                           const std::string& platform = "linux-x86_64", const std::string& tree_version = "") {
        const std::string file = "noravel-" + version + "-" + platform + ".tar.gz";
        write_tar_gz(site / file, release_tree(tree_version.empty() ? version : tree_version));
        shell_output(kReleaseTool + " sign '" + (site / file).string() + "' --version " + version + " --url '" +
                     origin + "/" + (url_path.empty() ? file : url_path) +
                     "' --notes 'إصلاحات' --pub-date 2026-03-01T12:00:00Z" + " --platform " + platform +
                     " --manifest '" + (site / "latest.json").string() + "' --secret-key '" +
                     (signer ? signer : &keys)->secret.string() + "' >/dev/null");
        return fs::file_size(site / file);
    }
    void edit_manifest(const std::function<void(nlohmann::json&)>& edit) {
        auto manifest = nlohmann::json::parse(read_text(site / "latest.json"));
        edit(manifest);
        std::ofstream(site / "latest.json") << manifest.dump();
    }
    std::uint64_t progress_total() {
        std::uint64_t sum = 0;
        for (const auto& e : events.events()) {
            if (e["event"] == "Progress") sum += e["chunkLength"].get<std::uint64_t>();
        }
        return sum;
    }
};

TEST_F(UpdateServer, OnlyANewerVersionIsOffered) {
    struct Case {
        const char* version;
        bool offered;
    };
    for (const Case& c : {Case{"0.12.0", true}, Case{"0.11.1-beta.1", true}, Case{"1.0.0", true}, Case{"0.11.0", false},
                          Case{"0.11.0+rebuild", false}, Case{"0.11.0-rc.2", false}, Case{"0.10.9", false}}) {
        std::ofstream(site / "latest.json")
            << R"({"version":")" << c.version << R"(","notes":"n","pub_date":"d","platforms":{"linux-x86_64":)"
            << R"({"url":"https://localhost/a.tar.gz","signature":"s"}}})";
        const auto offer = updater(config()).check();
        EXPECT_EQ(offer.has_value(), c.offered) << c.version;
        if (offer) {
            EXPECT_EQ(offer->version, c.version);
            EXPECT_EQ(offer->notes, "n");
            EXPECT_EQ(offer->date, "d");
        }
    }
}

TEST_F(UpdateServer, ASignedReleaseInstallsAndTheNewTreeRuns) {
    const auto size = publish("0.12.0");
    auto up = updater(config());
    const auto offer = up.check();
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->version, "0.12.0");
    EXPECT_EQ(offer->notes, "إصلاحات");
    EXPECT_EQ(offer->date, "2026-03-01T12:00:00Z");
    up.download_and_install("0.12.0");
    EXPECT_EQ(fx.current(), release_folder("0.12.0"));
    EXPECT_EQ(fx.run_current(), "noravel 0.12.0\n");
    EXPECT_EQ(up.installed_executable(), fx.root() / "current" / "bin" / "noravel");
    const auto log = events.events();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.front(), (nlohmann::ordered_json{{"event", "Started"}, {"contentLength", size}}));
    EXPECT_EQ(log.back(), (nlohmann::ordered_json{{"event", "Finished"}}));
    EXPECT_EQ(progress_total(), size);
    // No download or staging folder stays behind.
    for (const auto& e : fs::directory_iterator(fx.root())) EXPECT_NE(e.path().filename().string()[0], '.');
}

TEST_F(UpdateServer, ADownloadWithoutAnnouncedSizeStillCompletes) {
    const auto size = publish("0.12.0", "chunked/" + release_folder("0.12.0") + ".tar.gz");
    updater(config()).download_and_install("0.12.0");
    EXPECT_EQ(fx.run_current(), "noravel 0.12.0\n");
    const auto log = events.events();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), (nlohmann::ordered_json{{"event", "Started"}, {"contentLength", nullptr}}));
    EXPECT_EQ(progress_total(), size);
}

TEST_F(UpdateServer, BadReleasesAreRefusedAndNothingChanges) {
    const Keys other = make_keys(fx.scratch(), "other");
    const std::string archive = release_folder("0.12.0") + ".tar.gz";
    struct Case {
        const char* what;
        std::function<void()> prepare;
        UpdaterConfig config;
        const char* message_part;
    };
    const std::vector<Case> cases = {
        {"flipped byte",
         [&] {
             publish("0.12.0");
             std::fstream f(site / archive, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(100);
             f.put('\x5a');
         },
         config(), "does not match"},
        {"another key", [&] { publish("0.12.0", "", &other); }, config(), "another key"},
        {"missing signature",
         [&] {
             publish("0.12.0");
             edit_manifest([](nlohmann::json& m) { m["platforms"]["linux-x86_64"]["signature"] = ""; });
         },
         config(), "no signature"},
        {"plain-http endpoint", [&] { publish("0.12.0"); },
         [&] {
             auto c = config();
             c.manifest_url = "http://localhost:" + std::to_string(tls.port()) + "/latest.json";
             return c;
         }(),
         "https://"},
        {"plain-http archive",
         [&] {
             publish("0.12.0");
             edit_manifest([&](nlohmann::json& m) {
                 m["platforms"]["linux-x86_64"]["url"] =
                     "http://localhost:" + std::to_string(tls.port()) + "/" + archive;
             });
         },
         config(), "https://"},
        {"truncated download", [&] { publish("0.12.0", "truncated/" + archive); }, config(), ""},
        {"not the offered version", [&] { publish("0.12.1"); }, config(), "no longer offered"},
        {"updates off", [&] { publish("0.12.0"); },
         [&] {
             auto c = config();
             c.self_update = false;
             return c;
         }(),
         "package manager"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        const auto before = fx.listing();
        try {
            updater(c.config).download_and_install("0.12.0");
            ADD_FAILURE() << "installed";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
        }
        EXPECT_EQ(fx.listing(), before);
        EXPECT_EQ(fx.run_current(), "noravel 0.11.0\n");
    }
}

// Whoever controls latest.json can offer any archive the key ever signed under any version
// number; the signed comment and the archive's folder must name the offered release.
TEST_F(UpdateServer, AnOldSignedReleaseOfferedAsANewVersionIsRefused) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
        const char* message_part;
    };
    const std::vector<Case> cases = {
        {"an older release renumbered",
         [&] {
             publish("0.10.0");
             edit_manifest([](nlohmann::json& m) { m["version"] = "99.0.0"; });
         },
         "signed for version 0.10.0"},
        {"the running release renumbered",
         [&] {
             publish("0.11.0");
             edit_manifest([](nlohmann::json& m) { m["version"] = "99.0.0"; });
         },
         "signed for version 0.11.0"},
        {"another platform's archive",
         [&] {
             publish("99.0.0", "", nullptr, "linux-aarch64");
             edit_manifest([](nlohmann::json& m) {
                 m["platforms"]["linux-x86_64"] = m["platforms"]["linux-aarch64"];
                 m["platforms"].erase("linux-aarch64");
             });
         },
         "platform linux-aarch64"},
        {"an older tree signed under the new name", [&] { publish("99.0.0", "", nullptr, "linux-x86_64", "0.10.0"); },
         "not the release"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(site / "latest.json");
        c.prepare();
        const auto before = fx.listing();
        auto up = updater(config());
        const auto offer = up.check();
        ASSERT_TRUE(offer);
        EXPECT_EQ(offer->version, "99.0.0");
        try {
            up.download_and_install("99.0.0");
            ADD_FAILURE() << "installed";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
        }
        EXPECT_EQ(fx.listing(), before);
        EXPECT_EQ(fx.current(), release_folder("0.11.0"));
        EXPECT_EQ(fx.run_current(), "noravel 0.11.0\n");
    }
}

// A stall limit scaled down for the tests; the server's slow body takes 2.8 s in pieces 0.4 s apart.
constexpr std::chrono::milliseconds kTestStall{1500};

TEST_F(UpdateServer, SlowButLiveDownloadsCompleteAndCutOnesResumeWithExactProgress) {
    CurlHttpClient quick{CurlOptions{.ca_file = tls.cert(), .stall_limit = kTestStall}};
    for (const char* mode : {"slow", "cut"}) {
        SCOPED_TRACE(mode);
        PerUserRoot root;
        EventLog log;
        fs::remove(site / "ranges.log");
        const auto size = publish("0.12.0", std::string(mode) + "/" + release_folder("0.12.0") + ".tar.gz");
        Updater up(config(), quick, log, [&] { return std::optional<fs::path>(root.executable()); });
        up.download_and_install("0.12.0");
        EXPECT_EQ(root.run_current(), "noravel 0.12.0\n");
        const auto events = log.events();
        ASSERT_GE(events.size(), 3u);
        EXPECT_EQ(events.front(), (nlohmann::ordered_json{{"event", "Started"}, {"contentLength", size}}));
        EXPECT_EQ(events.back(), (nlohmann::ordered_json{{"event", "Finished"}}));
        std::uint64_t sum = 0;
        for (std::size_t i = 1; i + 1 < events.size(); ++i) {
            ASSERT_EQ(events[i]["event"], "Progress") << events[i].dump();
            sum += events[i]["chunkLength"].get<std::uint64_t>();
        }
        EXPECT_EQ(sum, size);
        const std::string archive_path = "/" + std::string(mode) + "/" + release_folder("0.12.0") + ".tar.gz";
        if (std::string(mode) == "cut") {
            // The second request asks only for the 40 % that the first did not bring.
            EXPECT_EQ(read_text(site / "ranges.log"), "/latest.json 0\n" + archive_path + " 0\n" + archive_path + " " +
                                                          std::to_string(size * 6 / 10) + "\n");
            EXPECT_EQ(events[1]["chunkLength"], size * 6 / 10);
        } else {
            EXPECT_EQ(read_text(site / "ranges.log"), "/latest.json 0\n" + archive_path + " 0\n");
        }
        for (const auto& e : fs::directory_iterator(root.root())) EXPECT_NE(e.path().filename().string()[0], '.');
    }
}

TEST_F(UpdateServer, AServerThatStopsSendingFailsAfterTheStallLimitAndTheNextTryResumes) {
    CurlHttpClient quick{CurlOptions{.ca_file = tls.cert(), .stall_limit = kTestStall}};
    const std::string archive = release_folder("0.12.0") + ".tar.gz";
    const auto size = publish("0.12.0", "stall/" + archive);
    auto up = Updater(config(), quick, events, [this] { return std::optional<fs::path>(fx.executable()); });
    try {
        up.download_and_install("0.12.0");
        ADD_FAILURE() << "installed from a server that stopped sending";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("no data received for 1500 ms"), std::string::npos) << e.what();
    }
    EXPECT_EQ(fx.current(), release_folder("0.11.0"));
    // What came is kept for the next try, which asks only for the rest (this server still hangs:
    // the next try goes to another one with the same files).
    EXPECT_EQ(fs::file_size(fx.root() / ".download-0.12.0.tar.gz"), size * 4 / 10);
    fs::create_directory(fx.scratch() / "second");
    TlsServer second{fx.scratch() / "second", site};
    const std::string second_origin = "https://localhost:" + std::to_string(second.port());
    edit_manifest([&](nlohmann::json& m) { m["platforms"]["linux-x86_64"]["url"] = second_origin + "/" + archive; });
    CurlHttpClient second_client{CurlOptions{.ca_file = second.cert(), .stall_limit = kTestStall}};
    EventLog retry;
    auto c = config();
    c.manifest_url = second_origin + "/latest.json";
    fs::remove(site / "ranges.log");
    Updater(c, second_client, retry, [this] {
        return std::optional<fs::path>(fx.executable());
    }).download_and_install("0.12.0");
    EXPECT_EQ(fx.run_current(), "noravel 0.12.0\n");
    EXPECT_EQ(read_text(site / "ranges.log"),
              "/latest.json 0\n/" + archive + " " + std::to_string(size * 4 / 10) + "\n");
    const auto log = retry.events();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], (nlohmann::ordered_json{{"event", "Started"}, {"contentLength", size}}));
    EXPECT_EQ(log[1], (nlohmann::ordered_json{{"event", "Progress"}, {"chunkLength", size * 4 / 10}}));
    EXPECT_EQ(log[2], (nlohmann::ordered_json{{"event", "Progress"}, {"chunkLength", size - size * 4 / 10}}));
    EXPECT_EQ(log[3], (nlohmann::ordered_json{{"event", "Finished"}}));
}

TEST_F(UpdateServer, CheckRefusesPlainHttpUnknownCertificatesAndPackagedBuilds) {
    publish("0.12.0");
    auto plain = config();
    plain.manifest_url = "http://localhost:" + std::to_string(tls.port()) + "/latest.json";
    EXPECT_THROW(updater(plain).check(), std::runtime_error);
    auto packaged = config();
    packaged.self_update = false;
    try {
        updater(packaged).check();
        ADD_FAILURE() << "packaged build checked";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), kUpdatesFromPackageManager);
    }
    CurlHttpClient system_trust;
    Updater untrusted(config(), system_trust, events, [this] { return std::optional<fs::path>(fx.executable()); });
    EXPECT_THROW(untrusted.check(), std::runtime_error);
    EXPECT_TRUE(updater(config()).check());
}

}  // namespace
}  // namespace noravel::test
