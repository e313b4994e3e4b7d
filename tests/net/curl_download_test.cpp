// Downloads through the libcurl client from servers started on loopback by each test:
// one connection per download, the user agent, error statuses, size limits, redirects
// and certificate checks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "loopback_server.hpp"
#include "net/curl_http.hpp"
#include "recitation_fixture.hpp"
#include "tls_server.hpp"

namespace noravel::test {
namespace {

namespace fs = std::filesystem;

// An ID3 header announcing an empty tag, then the path: a body the store may keep.
std::string body_for(const std::string& path) { return std::string("ID3\x03\0\0\0\0\0\0", 10) + path; }

struct LocalDownload : ::testing::Test {
    // Each test sets `handler` before the first request; unset paths get body_for(path).
    std::function<Reply(const Request&)> handler = [](const Request& r) { return Reply{200, body_for(r.path)}; };
    LoopbackServer server{[this](const Request& r) { return handler(r); }};
    CurlHttpClient http{options_for(*parse_recitation_server(server.origin()))};
    RecitationFixture fx{http, *parse_recitation_server(server.origin())};
};

TEST_F(LocalDownload, OneConnectionCarriesTheWholeSurah) {
    const auto outcome = fx.download(download_args(ayahs(10)));
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.value, true);
    EXPECT_EQ(server.connections(), 1);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 10u);
    for (int n = 1; n <= 10; ++n) {
        const auto& request = requests[static_cast<std::size_t>(n - 1)];
        EXPECT_EQ(request.path, "/data/Qari_64kbps/" + ayah(n));
        EXPECT_EQ(request.user_agent, "Noravel");
        EXPECT_EQ(read_file(fx.folder() / ayah(n)), body_for(request.path));
    }
    EXPECT_EQ(fx.listing(), ayahs(10));
    EXPECT_EQ(fx.host.journal.entries(), progress_events(10, 10));
}

TEST_F(LocalDownload, FilesOnDiskAreNotRequested) {
    for (const auto& name : ayahs(3)) fx.put(name, body_for("old copy"));
    EXPECT_EQ(fx.download(download_args(ayahs(3))).value, true);
    EXPECT_EQ(server.connections(), 0);
    EXPECT_EQ(fx.host.journal.entries(), progress_events(3, 3));
}

TEST_F(LocalDownload, CancelWhileTheThirdOfTenIsInFlightAbortsIt) {
    handler = [this](const Request& r) {
        if (r.path.ends_with(ayah(3))) fx.host.call("cancel_recitation_download", R"({"key":"qari:2"})");
        return Reply{200, body_for(r.path)};
    };
    const auto outcome = fx.download(download_args(ayahs(10)));
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.value, false);
    EXPECT_EQ(fx.listing(), ayahs(2)) << "no third file, not even a temporary one";
    EXPECT_EQ(fx.host.journal.entries(), progress_events(2, 10));
    EXPECT_EQ(server.requests().size(), 3u);
}

// What a server sends in place of an ayah is checked before it is kept; a file already on
// disk that fails the same check is asked for again.
TEST_F(LocalDownload, OnlyWholeMp3FilesAreKept) {
    struct Case {
        const char* name;
        Reply reply;
        std::string error;
    };
    std::vector<Case> cases{
        {"html_page", Reply{200, "<html>busy</html>", {{"Content-Type", "text/html"}}},
         "damaged: 002001.mp3: content type text/html (0 bytes of 17)"},
        {"html_without_a_type", Reply{200, "<html>busy</html>"},
         "damaged: 002001.mp3: not MP3 (starts 3c 68 74 6d) (17 bytes of 17)"},
        {"empty", Reply{200, ""}, "damaged: 002001.mp3: empty body (0 bytes of 0)"},
        {"audio", Reply{200, body_for("sound"), {{"Content-Type", "audio/mpeg"}}}, ""},
    };
    for (const auto& c : cases) {
        RecitationFixture run{http, *parse_recitation_server(server.origin())};
        run.put(ayah(1), "ID3");  // three bytes left by an earlier fault
        handler = [&c](const Request&) { return c.reply; };
        const auto outcome = run.download(download_args(ayahs(1)));
        EXPECT_EQ(outcome.ok, c.error.empty()) << c.name;
        EXPECT_EQ(outcome.error, c.error) << c.name;
        if (c.error.empty()) {
            EXPECT_EQ(read_file(run.folder() / ayah(1)), body_for("sound")) << c.name;
        }
        EXPECT_EQ(run.listing(), ayahs(1)) << c.name << ": no temporary file stays";
    }
}

TEST_F(LocalDownload, AnErrorStatusOnTheFifthFileEndsTheDownload) {
    for (const int status : {404, 500}) {
        RecitationFixture run{http, *parse_recitation_server(server.origin())};
        handler = [status](const Request& r) {
            if (r.path.ends_with(ayah(5))) return Reply{status, "<html>error page</html>"};
            return Reply{200, body_for(r.path)};
        };
        const auto outcome = run.download(download_args(ayahs(8)));
        EXPECT_FALSE(outcome.ok);
        // The cause in front is the client's to tell (a typed status error); the file,
        // the client's text and the bytes follow.
        EXPECT_TRUE(
            outcome.error.ends_with(": 002005.mp3: The requested URL returned error: " + std::to_string(status) +
                                    " (0 bytes)") ||
            outcome.error.ends_with(": 002005.mp3: The requested URL returned error: " + std::to_string(status) +
                                    " (status " + std::to_string(status) + ", 0 bytes)"))
            << outcome.error;
        EXPECT_EQ(run.listing(), ayahs(4)) << "no fifth file, not even a .part";
        EXPECT_EQ(run.host.journal.entries(), progress_events(4, 8));
    }
}

TEST_F(LocalDownload, AnnouncedBodiesOverFiftyMegabytesAreRefusedUnread) {
    handler = [](const Request&) {
        Reply reply{200, "ID3"};
        reply.content_length = std::to_string(kMaxAyahFileBytes + 1);
        return reply;
    };
    const auto outcome = fx.download(download_args(ayahs(1)));
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, "offline: 002001.mp3: Maximum file size exceeded (0 bytes)");
    EXPECT_TRUE(fx.listing().empty());
}

TEST_F(LocalDownload, UnannouncedBodiesAreCutAtTheLimit) {
    fx.deps.max_file_bytes = 5000;
    handler = [](const Request& r) {
        const bool big = r.path.ends_with(ayah(2));
        Reply reply{200, body_for(std::string(big ? 4991 : 4990, 'a'))};
        reply.chunked = true;
        return reply;
    };
    const auto outcome = fx.download(download_args(ayahs(2)));
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, "offline: 002002.mp3: file larger than 5000 bytes refused (5000 bytes)");
    EXPECT_EQ(fx.listing(), ayahs(1));
    EXPECT_EQ(fs::file_size(fx.folder() / ayah(1)), 5000u);
}

TEST_F(LocalDownload, AConnectionLostMidFileLeavesNothingUnderTheFinalName) {
    handler = [](const Request& r) {
        Reply reply{200, body_for(std::string(4990, 'a'))};
        if (r.path.ends_with(ayah(2))) reply.content_length = "10000";  // half sent, then the connection closes
        return reply;
    };
    const auto outcome = fx.download(download_args(ayahs(3)));
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error,
              "offline: 002002.mp3: transfer closed with 5000 bytes remaining to read (5000 bytes of 10000)");
    EXPECT_EQ(fx.listing(), ayahs(1));
    EXPECT_EQ(fx.host.journal.entries(), progress_events(1, 3));
}

TEST_F(LocalDownload, RedirectsToPlainHttpAreNotFollowed) {
    handler = [this](const Request& r) {
        if (r.path.starts_with("/moved")) return Reply{200, "from elsewhere"};
        return Reply{302, "", {{"Location", server.origin() + "/moved" + r.path}}};
    };
    const auto outcome = fx.download(download_args(ayahs(1)));
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, "offline: 002001.mp3: Protocol \"http\" not supported or disabled in libcurl (0 bytes)");
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_TRUE(fx.listing().empty());
}

TEST(CurlClient, TheDefaultServerSettingNeverAllowsPlainHttp) {
    LoopbackServer server([](const Request& r) { return Reply{200, body_for(r.path)}; });
    CurlHttpClient http(options_for(*parse_recitation_server(kDefaultRecitationServer)));
    RecitationFixture fx{http, *parse_recitation_server(server.origin())};
    const auto outcome = fx.download(download_args(ayahs(1)));
    EXPECT_EQ(outcome.error, "offline: 002001.mp3: Protocol \"http\" not supported or disabled in libcurl (0 bytes)");
    EXPECT_EQ(server.connections(), 0);
}

TEST(CurlClient, CertificatesAndHostNamesAreVerified) {
    TempResources dir{};
    TlsServer tls(dir.root());
    ASSERT_NE(tls.port(), 0);
    const std::string localhost = "https://localhost:" + std::to_string(tls.port());
    const std::string by_address = "https://127.0.0.1:" + std::to_string(tls.port());
    struct Case {
        const char* name;
        std::string origin;
        bool with_ca;
        bool accepted;
    };
    for (const Case& c :
         {Case{"unknown_issuer", localhost, false, false}, Case{"trusted_issuer", localhost, true, true},
          Case{"name_mismatch", by_address, true, false}}) {
        CurlOptions options;
        if (c.with_ca) options.ca_file = tls.cert();
        CurlHttpClient http(options);
        RecitationFixture fx{http, *parse_recitation_server(c.origin)};
        const auto outcome = fx.download(download_args(ayahs(1)));
        EXPECT_EQ(outcome.ok, c.accepted) << c.name << ": " << outcome.error;
        EXPECT_EQ(fx.listing().size(), c.accepted ? 1u : 0u) << c.name;
        if (c.accepted) {
            EXPECT_EQ(read_file(fx.folder() / ayah(1)), body_for("/data/Qari_64kbps/" + ayah(1)));
        }
    }
}

}  // namespace
}  // namespace noravel::test
