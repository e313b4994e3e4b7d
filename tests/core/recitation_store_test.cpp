// The recitation store's rules over a fake HTTP client: name checks, the download
// procedure's order, progress, cancellation and failures, and the file commands.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "recitation_fixture.hpp"

namespace noravel::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kServer = "https://recite.test";

// An ID3 header announcing an empty tag, then `text`: the least a kept file looks like.
std::string mp3(const std::string& text) { return std::string("ID3\x03\0\0\0\0\0\0", 10) + text; }
// What the fake server sends for a URL no test set a body for.
std::string served(const std::string& url) { return mp3("body of " + url); }

// Serves "body of <url>" unless told otherwise; hooks run when a URL is requested.
class FakeHttp : public HttpClient {
public:
    std::map<std::string, std::string> bodies;         // by file name
    std::map<std::string, std::string> errors;         // by file name: thrown as the client's text
    std::map<std::string, int> statuses;               // by file name: an error status
    std::map<std::string, std::string> content_types;  // by file name; none when absent
    std::map<std::string, std::function<void()>> on_request;
    // Run after the first three bytes of the body reached the sink; `true` in the second
    // member runs it once only.
    std::map<std::string, std::function<void()>> mid_body;
    std::vector<std::string> requests;
    std::atomic<int> sessions = 0;
    std::mutex mutex;

    std::unique_ptr<HttpSession> open_session() override {
        ++sessions;
        return std::make_unique<Session>(*this);
    }

private:
    struct Session : HttpSession {
        explicit Session(FakeHttp& http) : http(http) {}
        void get(const std::string& url, std::uint64_t, BodySink& sink) override {
            {
                std::lock_guard lock(http.mutex);
                http.requests.push_back(url);
            }
            const std::string name = url.substr(url.rfind('/') + 1);
            if (auto hook = http.on_request.find(name); hook != http.on_request.end()) hook->second();
            if (auto error = http.errors.find(name); error != http.errors.end())
                throw std::runtime_error(error->second);
            if (auto status = http.statuses.find(name); status != http.statuses.end())
                throw HttpStatusError(status->second, "error " + std::to_string(status->second));
            const auto body = http.bodies.find(name);
            const std::string text = body != http.bodies.end() ? body->second : served(url);
            std::optional<std::string> type;
            if (auto found = http.content_types.find(name); found != http.content_types.end()) type = found->second;
            sink.begin_response(text.size(), type);
            // In pieces, as a network delivers it.
            std::size_t at = 0;
            if (auto hook = http.mid_body.find(name); hook != http.mid_body.end() && text.size() > 3) {
                sink.write(text.data(), 3);
                at = 3;
                auto run = std::move(hook->second);
                http.mid_body.erase(hook);
                run();
            }
            for (; at < text.size(); at += 4096)
                sink.write(text.data() + at, std::min<std::size_t>(4096, text.size() - at));
        }
        FakeHttp& http;
    };
};

struct StoreTest : ::testing::Test {
    FakeHttp http;
    RecitationFixture fx{http, RecitationServer{kServer, false}};
    bool waiting_for_basmala() { return fx.deps.flights->waiting() > 0; }
};

TEST(RecitationNames, PathSegments) {
    const std::string longest(80, 'a');
    for (const std::string& ok :
         std::vector<std::string>{"a", "Alafasy_128kbps", "abdul-basit.mujawwad", "A.b-C_9", longest}) {
        EXPECT_TRUE(is_valid_path_segment(ok)) << ok;
    }
    for (const std::string& bad :
         std::vector<std::string>{"", longest + "a", ".", "..", "a..b", "a/b", "a b", "a\\b", "سديس", "a:b", "~a"}) {
        EXPECT_FALSE(is_valid_path_segment(bad)) << bad;
    }
}

TEST(RecitationNames, AyahFiles) {
    for (const std::string ok : {"002255.mp3", "000000.mp3", "114006.mp3"}) EXPECT_TRUE(is_ayah_file_name(ok)) << ok;
    for (const std::string bad : {"02255.mp3", "0022555.mp3", "002255.MP3", "00a255.mp3", "002255.ogg", "002255mp3",
                                  "../001.mp3", "002255.mp3 ", "٠٠٢٢٥٥.mp3"}) {
        EXPECT_FALSE(is_ayah_file_name(bad)) << bad;
    }
}

TEST(RecitationServerSetting, OnlyBareOrigins) {
    const std::vector<std::pair<std::string, std::string>> ok{
        {"https://everyayah.com", "https://everyayah.com"},
        {"https://everyayah.com/", "https://everyayah.com"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
    };
    for (const auto& [text, origin] : ok) {
        const auto server = parse_recitation_server(text);
        ASSERT_TRUE(server) << text;
        EXPECT_EQ(server->origin, origin);
        EXPECT_EQ(server->plain_http, text.rfind("http:", 0) == 0) << text;
    }
    for (const char* bad :
         {"", "everyayah.com", "ftp://x", "https://", "https://a/data", "https://a?x", "https://u@a", "https://a:0",
          "https://a:65536", "https://a:", "https://a b", "file:///etc", "https://-a"}) {
        EXPECT_FALSE(parse_recitation_server(bad)) << bad;
    }
}

struct BadRequest {
    const char* name;
    std::string args;
    std::string error;
};

TEST_F(StoreTest, BadNamesAreRefusedBeforeAnythingIsCreated) {
    const std::vector<std::string> one{ayah(1)};
    const std::vector<BadRequest> cases{
        {"folder_with_dots", download_args(one, "qari", "a..b"), "invalid request"},
        {"folder_with_space", download_args(one, "qari", "Qari 64kbps"), "invalid request"},
        {"folder_with_slash", download_args(one, "qari", "../x"), "invalid request"},
        {"five_digits", download_args({"02001.mp3"}), "invalid request"},
        {"upper_case_extension", download_args({"002001.MP3"}), "invalid request"},
        {"letter_among_digits", download_args({ayah(1), "0020a1.mp3"}), "invalid request"},
        {"path_as_file", download_args({"../../x.mp3"}), "invalid request"},
        {"key_too_long", download_args(one, "qari", "Qari", std::string(257, 'k')),
         "invalid args `key` for command `download_recitation`: invalid length 257, expected at most 256 bytes"},
        {"folder_dot", download_args(one, "qari", "."), "invalid request"},
        {"request_checked_before_reciter", download_args({"x"}, ".."), "invalid request"},
        {"empty_reciter", download_args(one, ""), "invalid reciter"},
        {"reciter_81_bytes", download_args(one, std::string(81, 'r')), "invalid reciter"},
        {"reciter_with_slash", download_args(one, "a/b"), "invalid reciter"},
        {"reciter_dot_dot", download_args(one, ".."), "invalid reciter"},
        // "." would make the recitations folder itself the reciter's folder.
        {"reciter_dot", download_args(one, "."), "invalid reciter"},
    };
    for (const auto& c : cases) {
        const auto outcome = fx.download(c.args);
        EXPECT_FALSE(outcome.ok) << c.name;
        EXPECT_EQ(outcome.error, c.error) << c.name;
    }
    EXPECT_FALSE(fs::exists(fx.recitations()));
    EXPECT_TRUE(http.requests.empty());
    EXPECT_TRUE(fx.host.journal.entries().empty());
}

TEST_F(StoreTest, ArgumentErrorsAnswerAtOnce) {
    const auto outcome = fx.download(R"({"key":"k","reciter":"qari","folder":"Q","files":"002001.mp3"})");
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error,
              "invalid args `files` for command `download_recitation`: invalid type: string \"002001.mp3\", expected a "
              "sequence");
    EXPECT_FALSE(fs::exists(fx.recitations()));
}

TEST_F(StoreTest, EmptyListCreatesTheFolderAndAnswersTrue) {
    const auto outcome = fx.download(download_args({}));
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.value, true);
    EXPECT_TRUE(fs::is_directory(fx.folder()));
    EXPECT_TRUE(fx.host.journal.entries().empty());
    EXPECT_EQ(http.sessions, 0);
}

TEST_F(StoreTest, FetchesMissingFilesInOrderAndReportsEveryFile) {
    fx.put(ayah(2), mp3("kept"));
    const auto outcome = fx.download(download_args(ayahs(3)));
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.value, true);
    EXPECT_EQ(http.requests, (std::vector<std::string>{std::string(kServer) + "/data/Qari_64kbps/002001.mp3",
                                                       std::string(kServer) + "/data/Qari_64kbps/002003.mp3"}));
    EXPECT_EQ(http.sessions, 1);
    EXPECT_EQ(fx.listing(), ayahs(3));
    EXPECT_EQ(read_file(fx.folder() / ayah(1)), served(http.requests[0]));
    EXPECT_EQ(read_file(fx.folder() / ayah(2)), mp3("kept"));
    EXPECT_EQ(fx.host.journal.entries(), progress_events(3, 3));
}

TEST_F(StoreTest, AllFilesPresentMeansNoRequest) {
    for (const auto& name : ayahs(4)) fx.put(name, mp3("old copy"));
    const auto outcome = fx.download(download_args(ayahs(4)));
    EXPECT_EQ(outcome.value, true);
    EXPECT_EQ(http.sessions, 0);
    EXPECT_EQ(fx.host.journal.entries(), progress_events(4, 4));
}

TEST_F(StoreTest, CancelDuringTheThirdOfTenFilesAbortsIt) {
    http.on_request[ayah(3)] = [&] {
        EXPECT_TRUE(fx.host.call("cancel_recitation_download", R"({"key":"qari:2"})").ok);
    };
    const auto outcome = fx.download(download_args(ayahs(10)));
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.value, false);
    EXPECT_EQ(fx.listing(), ayahs(2)) << "no third file, not even a temporary one";
    EXPECT_EQ(fx.host.journal.entries(), progress_events(2, 10));
    EXPECT_FALSE(fx.host.cancels.contains("qari:2")) << "the cancel was used up";
}

TEST_F(StoreTest, ACancelFromBeforeTheStartIsForgotten) {
    fx.host.cancels.add("qari:2");
    EXPECT_EQ(fx.download(download_args(ayahs(2))).value, true);
    EXPECT_EQ(fx.listing(), ayahs(2));
}

TEST_F(StoreTest, ACancelDuringTheLastFileEndsTheDownloadAndIsUsedUp) {
    http.on_request[ayah(2)] = [&] { fx.host.cancels.add("qari:2"); };
    EXPECT_EQ(fx.download(download_args(ayahs(2))).value, false);
    EXPECT_EQ(fx.listing(), ayahs(1));
    EXPECT_FALSE(fx.host.cancels.contains("qari:2"));
}

TEST(RecitationCancelKeys, AreBounded) {
    RecitationCancels cancels;
    EXPECT_FALSE(cancels.add(std::string(RecitationCancels::kMaxKeyBytes + 1, 'k')));
    for (std::size_t i = 0; i < RecitationCancels::kMaxKeys; ++i) EXPECT_TRUE(cancels.add("k" + std::to_string(i)));
    EXPECT_FALSE(cancels.add("one more"));
    EXPECT_TRUE(cancels.add("k0")) << "a key already there stays";
    EXPECT_TRUE(cancels.remove("k1"));
    EXPECT_TRUE(cancels.add("one more"));
}

struct Failure {
    const char* name;
    std::function<void(FakeHttp&)> serve;  // how the fifth file goes wrong
    std::string error;
};

// Each failure names its cause for the page, and the file, status and bytes for the log.
TEST_F(StoreTest, AFailureStopsAtThatFileKeepsTheEarlierOnesAndSaysWhy) {
    const std::vector<Failure> cases{
        {"no_connection", [](FakeHttp& h) { h.errors[ayah(5)] = "Could not resolve host: recite.test"; },
         "offline: 002005.mp3: Could not resolve host: recite.test (0 bytes)"},
        {"error_status", [](FakeHttp& h) { h.statuses[ayah(5)] = 404; },
         "refused: 002005.mp3: error 404 (status 404, 0 bytes)"},
        {"html_page",
         [](FakeHttp& h) {
             h.bodies[ayah(5)] = "<html>busy</html>";
             h.content_types[ayah(5)] = "text/html; charset=utf-8";
         },
         "damaged: 002005.mp3: content type text/html; charset=utf-8 (0 bytes of 17)"},
        {"html_without_a_type", [](FakeHttp& h) { h.bodies[ayah(5)] = "<html>busy</html>"; },
         "damaged: 002005.mp3: not MP3 (starts 3c 68 74 6d) (17 bytes of 17)"},
        {"empty_body", [](FakeHttp& h) { h.bodies[ayah(5)] = ""; }, "damaged: 002005.mp3: empty body (0 bytes of 0)"},
        {"id3_tag_without_sound", [](FakeHttp& h) { h.bodies[ayah(5)] = std::string("ID3\x03\0\0\0\0\x01\x00", 10); },
         "damaged: 002005.mp3: no sound after its ID3 tag (10 bytes of 10)"},
    };
    for (const auto& c : cases) {
        FakeHttp failing;
        c.serve(failing);
        RecitationFixture run{failing, RecitationServer{kServer, false}};
        LogCapture log;
        const auto outcome = run.download(download_args(ayahs(8)));
        EXPECT_FALSE(outcome.ok) << c.name;
        EXPECT_EQ(outcome.error, c.error) << c.name;
        EXPECT_EQ(run.listing(), ayahs(4)) << c.name;
        EXPECT_EQ(run.host.journal.entries(), progress_events(4, 8)) << c.name;
        EXPECT_EQ(log.warnings(), std::vector<std::string>{"recitation download qari:2 of qari failed: " + c.error})
            << c.name;
    }
}

// A body that ends before its announced length, or one that is an audio type but not MP3
// inside, is not committed either.
TEST_F(StoreTest, ShortOrForeignBodiesAreNotCommitted) {
    struct Body {
        const char* name;
        std::string body;
        std::uint64_t announced;
        std::optional<std::string> type;
        std::string error;
    };
    for (const auto& c : std::vector<Body>{
             {"short", mp3("half"), 100, "audio/mpeg",
              "damaged: 002001.mp3: 14 of the 100 bytes announced (14 bytes of 100)"},
             {"ogg_in_disguise", std::string("OggS\0\x02xxxxxxxx", 14), 14, "audio/mpeg",
              "damaged: 002001.mp3: not MP3 (starts 4f 67 67 53) (14 bytes of 14)"},
             {"frame_sync", std::string("\xff\xfb\x90\x64rest", 8), 8, "AUDIO/MPEG", ""},
         }) {
        struct Short : HttpClient {
            const Body& c;
            explicit Short(const Body& c) : c(c) {}
            std::unique_ptr<HttpSession> open_session() override {
                struct S : HttpSession {
                    const Body& c;
                    explicit S(const Body& c) : c(c) {}
                    void get(const std::string&, std::uint64_t, BodySink& sink) override {
                        sink.begin_response(c.announced, c.type);
                        sink.write(c.body.data(), c.body.size());
                    }
                };
                return std::make_unique<S>(c);
            }
        } http(c);
        RecitationFixture run{http, RecitationServer{kServer, false}};
        const auto outcome = run.download(download_args(ayahs(1)));
        EXPECT_EQ(outcome.ok, c.error.empty()) << c.name;
        EXPECT_EQ(outcome.error, c.error) << c.name;
        EXPECT_EQ(run.listing(), c.error.empty() ? ayahs(1) : std::vector<std::string>{}) << c.name;
    }
}

// What an earlier fault left under a final name is fetched again; sound files are kept.
TEST_F(StoreTest, APresentFileThatIsNotWholeIsFetchedAgain) {
    fx.put(ayah(1), "ID3");                 // three bytes of another body
    fx.put(ayah(2), "<html>error</html>");  // an error page stored as an ayah
    fx.put(ayah(3), mp3("fine"));
    fx.put(ayah(4), std::string("\xff\xf3\x44\xc4", 4));  // a bare MPEG frame header
    LogCapture log;
    EXPECT_EQ(fx.download(download_args(ayahs(4))).value, true);
    EXPECT_EQ(http.requests, (std::vector<std::string>{std::string(kServer) + "/data/Qari_64kbps/002001.mp3",
                                                       std::string(kServer) + "/data/Qari_64kbps/002002.mp3"}));
    EXPECT_EQ(read_file(fx.folder() / ayah(1)), served(http.requests[0]));
    EXPECT_EQ(read_file(fx.folder() / ayah(3)), mp3("fine"));
    EXPECT_EQ(log.warnings().size(), 2u);
}

// A cancel reaches a transfer that has stopped sending: the client asks the sink between
// bytes, and the download ends at once without a file.
TEST_F(StoreTest, ACancelAbortsAStalledTransfer) {
    struct Stalled : HttpClient {
        std::atomic<bool> asked{false};
        std::unique_ptr<HttpSession> open_session() override {
            struct S : HttpSession {
                Stalled& owner;
                explicit S(Stalled& owner) : owner(owner) {}
                void get(const std::string&, std::uint64_t, BodySink& sink) override {
                    sink.begin_response(1000, "audio/mpeg");
                    sink.write("ID3\x03", 4);
                    owner.asked = true;
                    while (!sink.abort_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    throw TransferAborted();
                }
            };
            return std::make_unique<S>(*this);
        }
    } stalled;
    RecitationFixture run{stalled, RecitationServer{kServer, false}};
    std::thread canceller([&] {
        while (!stalled.asked) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        run.host.call("cancel_recitation_download", R"({"key":"qari:2"})");
    });
    const auto outcome = run.download(download_args(ayahs(3)));
    canceller.join();
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.value, false);
    EXPECT_TRUE(run.listing().empty()) << "no temporary file stays";
}

// A download waiting for another's fetch of the same file takes its failure too, and a
// cancelled fetcher lets the waiter fetch the file itself.
TEST(RecitationFetchFlights, WaitersShareTheOutcomeOrTakeOverAnAbandonedFetch) {
    FetchFlights flights;
    auto first = std::get<FetchFlights::Claim>(flights.claim_or_wait("f", {}));
    std::promise<std::variant<FetchFlights::Claim, FetchFlights::Outcome>> waited;
    std::thread waiter([&] { waited.set_value(flights.claim_or_wait("f", {})); });
    while (flights.waiting() == 0) std::this_thread::yield();
    first.finish({false, DownloadError(DownloadCause::refused, "f: error 503")});
    auto outcome = std::get<FetchFlights::Outcome>(waited.get_future().get());
    waiter.join();
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->cause(), DownloadCause::refused);
    EXPECT_STREQ(outcome.failure->what(), "f: error 503");

    std::optional<FetchFlights::Claim> second(std::get<FetchFlights::Claim>(flights.claim_or_wait("f", {})));
    std::promise<std::variant<FetchFlights::Claim, FetchFlights::Outcome>> again;
    std::thread late([&] { again.set_value(flights.claim_or_wait("f", {})); });
    while (flights.waiting() == 0) std::this_thread::yield();
    second.reset();  // given up without finishing: a cancel
    auto abandoned = std::get<FetchFlights::Outcome>(again.get_future().get());
    late.join();
    EXPECT_TRUE(abandoned.abandoned);
    EXPECT_TRUE(std::holds_alternative<FetchFlights::Claim>(flights.claim_or_wait("f", {})));
}

// A waiting download still answers its own cancel.
TEST(RecitationFetchFlights, AWaiterStopsWaitingWhenCancelled) {
    FetchFlights flights;
    auto first = std::get<FetchFlights::Claim>(flights.claim_or_wait("f", {}));
    std::atomic<bool> cancelled{false};
    std::thread canceller([&] {
        while (flights.waiting() == 0) std::this_thread::yield();
        cancelled = true;
    });
    const auto outcome = std::get<FetchFlights::Outcome>(flights.claim_or_wait("f", [&] { return cancelled.load(); }));
    canceller.join();
    EXPECT_TRUE(outcome.abandoned);
}

TEST_F(StoreTest, BodiesOverTheLimitAreRefusedAndLeaveNoFile) {
    fx.deps.max_file_bytes = 10'000;
    http.bodies[ayah(1)] = mp3(std::string(9'990, 'a'));
    http.bodies[ayah(2)] = mp3(std::string(9'991, 'b'));
    const auto outcome = fx.download(download_args(ayahs(2)));
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, "damaged: 002002.mp3: larger than 10000 bytes (8192 bytes of 10001)");
    EXPECT_EQ(fx.listing(), ayahs(1));
    EXPECT_EQ(read_file(fx.folder() / ayah(1)).size(), 10'000u);
}

TEST_F(StoreTest, AFailedWriteLeavesNoFileUnderAFinalName) {
    http.bodies[ayah(1)] = mp3("small");
    http.bodies[ayah(2)] = mp3(std::string(256 * 1024, 'x'));
    // The disk is "full" beyond 64 KiB per file.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto old_handler = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const auto outcome = fx.download(download_args(ayahs(3)));
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, old_handler);

    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, "disk-full: 002002.mp3: File too large (69632 bytes of 262154)");
    EXPECT_EQ(fx.listing(), ayahs(1));
    EXPECT_EQ(fx.host.journal.entries(), progress_events(1, 3));
}

TEST_F(StoreTest, NothingIsWrittenThroughALinkUnderTheTemporaryName) {
    const fs::path outside = fx.files.root() / "outside.txt";
    std::ofstream(outside) << "untouched";
    fs::create_directories(fx.folder());
    fs::create_symlink(outside, fx.folder() / (ayah(1) + ".part"));
    EXPECT_EQ(fx.download(download_args(ayahs(1))).value, true);
    EXPECT_EQ(read_file(outside), "untouched");
    EXPECT_EQ(read_file(fx.folder() / ayah(1)), served(http.requests[0]));
    EXPECT_EQ(fx.listing(), ayahs(1)) << "the planted link went with the other leftovers";
}

// Temporary files of an earlier process (killed mid-file) are removed when a download of
// that reciter starts.
TEST_F(StoreTest, LeftoversOfAnEarlierProcessAreRemoved) {
    fx.put("002009.mp3.1.7.part", "half");
    fx.put("002009.mp3.part", "half");
    EXPECT_EQ(fx.download(download_args(ayahs(1))).value, true);
    EXPECT_EQ(fx.listing(), ayahs(1));
}

TEST_F(StoreTest, NoDataFolderIsAnError) {
    fx.deps.root = std::nullopt;
    EXPECT_EQ(fx.download(download_args(ayahs(1))).error, "cannot determine the application data folder");
    EXPECT_EQ(fx.host.call("recitation_paths", R"({"reciter":"qari","files":[]})").error,
              "cannot determine the application data folder");
}

TEST_F(StoreTest, PathsOnlyForRegularFilesWithAyahNames) {
    fx.put(ayah(1), "x");
    fs::create_directories(fx.folder() / ayah(2));
    fx.put("notes.mp3", "x");
    const auto outcome = fx.host.call(
        "recitation_paths",
        R"({"reciter":"qari","files":["002001.mp3","002002.mp3","002003.mp3","notes.mp3","../qari/002001.mp3"]})");
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.value,
              (nlohmann::ordered_json{(fx.folder() / ayah(1)).string(), nullptr, nullptr, nullptr, nullptr}));
    EXPECT_EQ(fx.host.call("recitation_paths", R"({"reciter":"../qari","files":[]})").error, "invalid reciter");
}

TEST_F(StoreTest, PathsReplaceBytesThatAreNotUtf8) {
    fx.deps.root = fx.files.root() / "r\xff";
    fs::create_directories(*fx.deps.root / "qari");
    std::ofstream(*fx.deps.root / "qari" / ayah(1)) << "x";
    const auto outcome = fx.host.call("recitation_paths", R"({"reciter":"qari","files":["002001.mp3"]})");
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.value[0], (fx.files.root() / "r\xEF\xBF\xBD" / "qari" / ayah(1)).string());
}

TEST_F(StoreTest, DeleteRemovesOnlyAyahFilesAndIgnoresMissingOnes) {
    fx.put(ayah(1), "x");
    fx.put("notes.mp3", "x");
    const auto outcome = fx.host.call("delete_recitation_files",
                                      R"({"reciter":"qari","files":["002001.mp3","002009.mp3","notes.mp3"]})");
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_TRUE(outcome.value.is_null());
    EXPECT_EQ(fx.listing(), std::vector<std::string>{"notes.mp3"});
    EXPECT_TRUE(fx.host.call("delete_recitation_files", R"({"reciter":"nobody","files":["002001.mp3"]})").ok);
    EXPECT_EQ(fx.host.call("delete_recitation_files", R"({"reciter":"","files":[]})").error, "invalid reciter");
}

// Two surahs share the basmala file. The second download asks for it while the first is in
// the middle of its body; the first must not end up committing the second's partial file.
TEST_F(StoreTest, TwoDownloadsOfTheSameFileShareOneFetch) {
    const std::string basmala = "001001.mp3";
    const std::string first_body = mp3("the first copy of the basmala");
    http.bodies[basmala] = first_body;
    std::mutex mutex;
    std::condition_variable changed;
    bool second_in_body = false;
    bool first_done = false;
    CommandOutcome second;
    std::thread second_download;
    http.mid_body[basmala] = [&] {
        http.bodies[basmala] = mp3("a second copy, from the other download");
        http.mid_body[basmala] = [&] {
            std::unique_lock lock(mutex);
            second_in_body = true;
            changed.notify_all();
            changed.wait(lock, [&] { return first_done; });
        };
        second_download = std::thread([&] {
            second = fx.download(download_args({basmala, "003001.mp3"}, "qari", "Qari_64kbps", "qari:3"));
        });
        // Until the second download is in the middle of the same file, or waits for it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline && !waiting_for_basmala()) {
            std::unique_lock lock(mutex);
            if (changed.wait_for(lock, std::chrono::milliseconds(1), [&] { return second_in_body; })) break;
        }
    };
    const auto first = fx.download(download_args({basmala, ayah(1)}));
    {
        std::lock_guard lock(mutex);
        first_done = true;
        changed.notify_all();
    }
    second_download.join();
    EXPECT_TRUE(first.ok) << first.error;
    EXPECT_TRUE(second.ok) << second.error;
    EXPECT_EQ(first.value, true);
    EXPECT_EQ(second.value, true);
    EXPECT_EQ(read_file(fx.folder() / basmala), first_body);
    EXPECT_EQ(std::count_if(http.requests.begin(), http.requests.end(),
                            [&](const std::string& url) { return url.ends_with(basmala); }),
              1);
    EXPECT_EQ(fx.listing(), (std::vector<std::string>{basmala, ayah(1), "003001.mp3"}));
}

}  // namespace
}  // namespace noravel::test
