// The audio thread's loop over a fake output and a hand-driven monotonic clock.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

#include "core/audio_loop.hpp"
#include "fakes.hpp"

namespace noravel::test {
namespace {

using namespace std::chrono_literals;

// Sounds whose end the test decides; every step lands in the journal.
class FakeOutput : public AudioOutput {
public:
    explicit FakeOutput(Journal& journal) : journal_(journal) {}

    std::unique_ptr<PlayingSound> start(const std::string& path, float volume) override {
        {
            std::lock_guard lock(threads_mutex_);
            start_threads_.push_back(this_thread_serial());
        }
        if (path.starts_with("hang")) {
            ++hanging_;
            journal_.record("start hangs " + path);
            std::unique_lock lock(hang_mutex_);
            hang_released_.wait(lock, [&] { return released_; });
            --hanging_;
            throw std::runtime_error("released");
        }
        if (path.starts_with("bad")) {
            journal_.record("start failed " + path);
            throw std::runtime_error("cannot open " + path);
        }
        journal_.record("start " + path + " " + std::to_string(volume));
        return std::make_unique<Sound>(*this, path);
    }

    std::atomic<bool> at_end{false};
    std::atomic<int> polls{0};

    int live_hangs() const { return hanging_.load(); }

    // For each start so far, which thread ran it: a number of its own for every thread ever
    // started (thread ids of ended threads come back).
    std::vector<int> start_threads() {
        std::lock_guard lock(threads_mutex_);
        return start_threads_;
    }

    // Lets every hanging start return.
    void release_hung() {
        {
            std::lock_guard lock(hang_mutex_);
            released_ = true;
        }
        hang_released_.notify_all();
    }

private:
    class Sound : public PlayingSound {
    public:
        Sound(FakeOutput& out, std::string path) : out_(out), path_(std::move(path)) {}
        ~Sound() override { out_.journal_.record("close " + path_); }
        bool finished() override {
            ++out_.polls;
            return out_.at_end.load();
        }
        void stop() override { out_.journal_.record("stop " + path_); }

    private:
        FakeOutput& out_;
        std::string path_;
    };

    static int this_thread_serial() {
        static std::atomic<int> threads{0};
        thread_local const int serial = ++threads;
        return serial;
    }

    Journal& journal_;
    std::mutex threads_mutex_;
    std::vector<int> start_threads_;
    std::mutex hang_mutex_;
    std::condition_variable hang_released_;
    bool released_ = false;
    std::atomic<int> hanging_{0};
};

class ManualClock : public MonotonicClock {
public:
    std::chrono::steady_clock::time_point now() override {
        return origin_ + std::chrono::milliseconds(elapsed_ms.load());
    }
    std::atomic<std::int64_t> elapsed_ms{0};

private:
    std::chrono::steady_clock::time_point origin_ = std::chrono::steady_clock::now();
};

// Records each adhan-state event together with the flag as it was at that moment.
class StateEvents : public EventEmitter {
public:
    StateEvents(Journal& journal, const std::atomic<bool>& playing) : journal_(journal), playing_(playing) {}
    void emit(const std::string& name, const nlohmann::ordered_json& payload) override {
        journal_.record("emit " + name + " " + payload.dump() + (playing_.load() ? " (playing)" : " (idle)"));
    }

private:
    Journal& journal_;
    const std::atomic<bool>& playing_;
};

struct AudioHarness {
    AudioHarness() : channel(make_audio_channel()), output(journal), events(journal, playing), window(journal) {
        thread = std::thread([this] {
            audio_loop(channel.second, output, jobs, playing, events, window, clock, AudioTimings{2ms, 1000ms});
        });
    }
    ~AudioHarness() {
        close();
        output.release_hung();
        // An abandoned start still holds the output; it finishes before the output goes.
        EXPECT_TRUE(jobs.shut_down(std::chrono::seconds(30)));
        EXPECT_EQ(output.live_hangs(), 0);
    }

    void send(AudioCommand command) { ASSERT_TRUE(channel.first.send(std::move(command))); }
    // Drops the last sender and waits for the loop to end.
    void close() {
        channel.first = AudioSender();
        if (thread.joinable()) thread.join();
    }
    void wait_polls(int more) {
        const int target = output.polls.load() + more;
        while (output.polls.load() < target) std::this_thread::yield();
    }

    std::pair<AudioSender, AudioReceiver> channel;
    Journal journal;
    std::atomic<bool> playing{false};
    FakeOutput output;
    JobRunner jobs;  // after the output: a hung start ends before the output goes
    StateEvents events;
    FakeWindow window;
    ManualClock clock;
    LogCapture log;
    std::thread thread;
};

std::vector<std::string> played(const std::string& path, const char* volume = "0.900000") {
    return {"start " + path + " " + volume, "emit adhan-state true (playing)"};
}

std::vector<std::string> ended(const std::string& path) {
    return {"stop " + path, "emit adhan-state false (idle)", "keep_above false", "close " + path};
}

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Commands queued at once, then the channel closed: the whole run is decided by the queue.
struct AudioScript {
    const char* name;
    std::vector<AudioCommand> commands;
    std::vector<std::string> journal;
    std::vector<std::string> errors;  // warnings logged
};
void PrintTo(const AudioScript& c, std::ostream* os) { *os << c.name; }

class AudioScripts : public ::testing::TestWithParam<AudioScript> {};

TEST_P(AudioScripts, ServeTheQueueInOrder) {
    AudioHarness h;
    for (const auto& command : GetParam().commands) h.send(command);
    h.close();
    EXPECT_EQ(h.journal.entries(), GetParam().journal);
    EXPECT_EQ(h.log.warnings(), GetParam().errors);
    EXPECT_FALSE(h.playing.load());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AudioScripts,
    ::testing::Values(
        AudioScript{"new_play_replaces_the_current_sound",
                    {Play{"a.mp3", 0.9f}, Play{"b.mp3", 5.0f}, Stop{}},
                    concat({played("a.mp3"), ended("a.mp3"), played("b.mp3", "1.000000"), ended("b.mp3")}),
                    {}},
        AudioScript{"stop_while_idle_is_ignored",
                    {Stop{}, Stop{}, Play{"a.mp3", -1.0f}, Stop{}},
                    concat({played("a.mp3", "0.000000"), ended("a.mp3")}),
                    {}},
        AudioScript{"failure_without_fallback_is_silent_and_the_next_play_works",
                    {Play{"bad.mp3", 0.9f}, Play{"a.mp3", 0.9f}, Stop{}},
                    concat({{"start failed bad.mp3",
                             R"(emit adhan-sound-error {"file":"bad.mp3","silent":true} (idle))", "keep_above false"},
                            played("a.mp3"),
                            ended("a.mp3")}),
                    {"adhan sound bad.mp3 failed: cannot open bad.mp3"}},
        AudioScript{"fallback_plays_at_the_same_volume",
                    {Play{"bad/x.mp3", 0.4f, "a.mp3"}, Stop{}},
                    concat({{"start failed bad/x.mp3"},
                            {"start a.mp3 0.400000"},
                            {R"(emit adhan-sound-error {"file":"x.mp3","silent":false} (idle))",
                             "emit adhan-state true (playing)"},
                            ended("a.mp3")}),
                    {"adhan sound bad/x.mp3 failed: cannot open bad/x.mp3"}},
        AudioScript{
            "fallback_failing_too_is_silent",
            {Play{"bad1.mp3", 0.9f, "bad2.mp3"}},
            {"start failed bad1.mp3", "start failed bad2.mp3",
             R"(emit adhan-sound-error {"file":"bad1.mp3","silent":true} (idle))", "keep_above false"},
            {"adhan sound bad1.mp3 failed: cannot open bad1.mp3", "adhan sound bad2.mp3 failed: cannot open bad2.mp3"}},
        AudioScript{"a_start_that_hangs_is_given_up_and_the_fallback_plays",
                    {Play{"hang.mp3", 0.9f, "a.mp3"}, Stop{}, Play{"b.mp3", 0.9f}, Stop{}},
                    concat({{"start hangs hang.mp3", "start a.mp3 0.900000",
                             R"(emit adhan-sound-error {"file":"hang.mp3","silent":false} (idle))",
                             "emit adhan-state true (playing)"},
                            ended("a.mp3"),
                            played("b.mp3"),
                            ended("b.mp3")}),
                    {"adhan sound hang.mp3 failed: no start within 1000 ms"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AudioLoop, SoundEndingByItselfEndsPlayback) {
    AudioHarness h;
    h.send(Play{"a.mp3", 0.9f});
    h.journal.wait_for(2);
    EXPECT_TRUE(h.playing.load());
    h.output.at_end = true;
    h.journal.wait_for(6);
    EXPECT_FALSE(h.playing.load());
    h.close();
    EXPECT_EQ(h.journal.entries(), concat({played("a.mp3"), ended("a.mp3")}));
}

TEST(AudioLoop, CutAfterMoreThanSixHundredSeconds) {
    AudioHarness h;
    h.send(Play{"long.mp3", 0.9f});
    h.journal.wait_for(2);
    h.wait_polls(1);  // the start instant has been read

    h.clock.elapsed_ms = 600'000;
    h.wait_polls(3);  // at least two full checks at exactly 600 s
    EXPECT_EQ(h.journal.entries(), played("long.mp3")) << "exactly 600 s still plays";
    EXPECT_TRUE(h.playing.load());

    h.clock.elapsed_ms = 600'001;
    h.journal.wait_for(6);
    h.close();
    EXPECT_EQ(h.journal.entries(), concat({played("long.mp3"), ended("long.mp3")}));
}

TEST(AudioLoop, ClosedChannelWhilePlayingEndsAtOnceWithoutEvent) {
    AudioHarness h;
    h.send(Play{"a.mp3", 0.9f});
    h.journal.wait_for(2);
    h.close();
    EXPECT_EQ(h.journal.entries(), concat({played("a.mp3"), {"stop a.mp3", "close a.mp3"}}));
    EXPECT_FALSE(h.playing.load());
}

TEST(AudioLoop, ThePlaysReportLearnsHowTheStartWent) {
    AudioHarness h;
    const std::vector<std::pair<Play, StartResult>> cases{
        {Play{"a.mp3", 0.9f}, StartResult{}},
        {Play{"bad/x.mp3", 0.9f, "a.mp3"}, StartResult{"x.mp3", false}},
        {Play{"bad.mp3", 0.9f, "bad2.mp3"}, StartResult{"bad.mp3", true}},
    };
    for (auto [play, expected] : cases) {
        play.report = std::make_shared<StartReport>();
        h.send(play);
        // Far longer than any start here: a report never filled fails the test.
        EXPECT_EQ(play.report->wait_for(std::chrono::minutes(1)), expected) << play.path;
        h.send(Stop{});
    }
}

// A thread per start lands on another malloc arena each time and left pages behind adhan after
// adhan; starts share the runner's workers, and only a start given up keeps its worker.
TEST(AudioLoop, StartsShareOneHelperThreadUntilOneIsGivenUp) {
    AudioHarness h;
    for (const Play& play :
         {Play{"a.mp3", 0.9f}, Play{"bad.mp3", 0.9f, "b.mp3"}, Play{"hang.mp3", 0.9f, "c.mp3"}, Play{"d.mp3", 0.9f}}) {
        h.send(play);
        h.send(Stop{});
    }
    h.close();
    const std::vector<int> threads = h.output.start_threads();  // a, bad, b, hang, c, d
    ASSERT_EQ(threads.size(), 6u) << h.journal.entries().size();
    EXPECT_EQ(threads[1], threads[0]);
    EXPECT_EQ(threads[2], threads[0]);
    EXPECT_EQ(threads[3], threads[0]) << "the hanging start ran on the same helper";
    EXPECT_NE(threads[4], threads[3]) << "the start after a hung one needs another helper";
    EXPECT_EQ(threads[5], threads[4]);
}

TEST(AudioVolume, ClampedToUnitRange) {
    EXPECT_EQ(clamp_volume(-1.0f), 0.0f);
    EXPECT_EQ(clamp_volume(0.0f), 0.0f);
    EXPECT_EQ(clamp_volume(0.9f), 0.9f);
    EXPECT_EQ(clamp_volume(1.0f), 1.0f);
    EXPECT_EQ(clamp_volume(5.0f), 1.0f);
    EXPECT_EQ(clamp_volume(std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_EQ(clamp_volume(std::nanf("")), 0.0f);
}

}  // namespace
}  // namespace noravel::test
