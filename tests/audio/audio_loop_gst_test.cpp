// The audio thread's loop driving the real GStreamer output.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <thread>

#include "../core/fakes.hpp"
#include "audio/gst_output.hpp"
#include "core/audio_loop.hpp"
#include "core/clocks.hpp"
#include "core/sounds.hpp"
#include "media.hpp"

namespace noravel {
namespace {

using test::media;
using ::testing::ElementsAre;

// Runs the loop on its own thread, as the host does; errors land in the journal.
class LoopWithGstreamer : public ::testing::Test {
protected:
    LoopWithGstreamer() {
        setenv(kAudioSinkEnv, "fakesink sync=true", 1);
        auto [tx, rx] = make_audio_channel();
        sender = std::move(tx);
        receiver.emplace(std::move(rx));
        thread = std::thread([this] { audio_loop(*receiver, output, jobs, playing, events, window, clock); });
    }
    ~LoopWithGstreamer() override {
        sender = AudioSender{};  // the last sender gone closes the channel and ends the loop
        thread.join();
        unsetenv(kAudioSinkEnv);
    }

    test::LogCapture log;
    test::Journal journal;
    test::FakeEvents events{journal};
    test::FakeWindow window{journal};
    SteadyMonotonicClock clock;
    GstAudioOutput output;
    JobRunner jobs;  // after the output: ends before it
    std::atomic<bool> playing{false};
    AudioSender sender;
    std::optional<AudioReceiver> receiver;
    std::thread thread;
};

// Sounds that cannot be played, made in `dir`; each returns the path to choose.
struct BadSound {
    const char* name;
    std::function<std::string(const std::filesystem::path& dir)> make;
};
void PrintTo(const BadSound& c, std::ostream* os) { *os << c.name; }

class BadSounds : public LoopWithGstreamer, public ::testing::WithParamInterface<BadSound> {};

// Plays one Play into a WAV capture and waits until it has ended.
std::vector<std::string> play_captured(test::Journal& journal, AudioSender& sender, const Play& play,
                                       const std::filesystem::path& wav) {
    setenv(kAudioSinkEnv, test::wav_sink(wav).c_str(), 1);
    const std::size_t before = journal.entries().size();
    sender.send(play);
    // Waiting for "keep_above false": it ends every Play, whether something played or not.
    // Every entry is looked at once: several can arrive between two wakes.
    for (std::size_t seen = before;;) {
        const auto entries = journal.wait_for(seen + 1);
        for (; seen < entries.size(); ++seen) {
            if (entries[seen] == "keep_above false")
                return {entries.begin() + static_cast<long>(before), entries.begin() + static_cast<long>(seen) + 1};
        }
    }
}

TEST_P(BadSounds, TheBuiltInPlaysInsteadOnceWarnedAndTheNextAdhanPlays) {
    const auto dir = test::make_temp_dir();
    const std::string chosen = GetParam().make(dir);
    const auto builtin = builtin_fallback(test::build_resources(), std::nullopt);
    ASSERT_TRUE(builtin.has_value());
    const std::string name = std::filesystem::path(chosen).filename().string();

    const auto first = play_captured(journal, sender, Play{chosen, 0.9f, builtin->string()}, dir / "first.wav");
    EXPECT_THAT(first, ElementsAre(R"(emit adhan-sound-error {"file":")" + name + R"(","silent":false})",
                                   "emit adhan-state true", "emit adhan-state false", "keep_above false"));
    EXPECT_GT(test::wav_peak(dir / "first.wav"), 1000) << "the built-in adhan was heard";
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_THAT(log.warnings()[0], ::testing::StartsWith("adhan sound " + chosen + " failed: "));

    const auto next = play_captured(journal, sender, Play{media("tone.mp3"), 0.9f}, dir / "next.wav");
    EXPECT_THAT(next, ElementsAre("emit adhan-state true", "emit adhan-state false", "keep_above false"));
    EXPECT_GT(test::wav_peak(dir / "next.wav"), 1000);
    EXPECT_FALSE(playing.load());
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadSounds,
                         ::testing::Values(BadSound{"not_audio", [](const auto&) { return media("text.mp3"); }},
                                           BadSound{"empty_file",
                                                    [](const auto& dir) {
                                                        std::ofstream(dir / "empty.mp3");
                                                        return (dir / "empty.mp3").string();
                                                    }},
                                           BadSound{"truncated_mp3",
                                                    [](const auto& dir) {
                                                        std::ifstream in(media("tone.mp3"), std::ios::binary);
                                                        std::string head(400, '\0');
                                                        in.read(head.data(), static_cast<std::streamsize>(head.size()));
                                                        std::ofstream(dir / "cut.mp3", std::ios::binary) << head;
                                                        return (dir / "cut.mp3").string();
                                                    }},
                                           BadSound{"folder", [](const auto&) { return media("folder.mp3"); }},
                                           BadSound{"missing_file",
                                                    [](const auto& dir) { return (dir / "gone.mp3").string(); }},
                                           BadSound{"fifo",
                                                    [](const auto& dir) {
                                                        const auto fifo = dir / "pipe.mp3";
                                                        if (mkfifo(fifo.c_str(), 0600) != 0)
                                                            throw std::runtime_error("mkfifo");
                                                        return fifo.string();
                                                    }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoopWithGstreamer, WhenTheBuiltInFailsTooNothingIsKeptAbove) {
    sender.send(Play{media("text.mp3"), 0.9f, media("folder.mp3")});
    EXPECT_THAT(journal.wait_for(2),
                ElementsAre(R"(emit adhan-sound-error {"file":"text.mp3","silent":true})", "keep_above false"));
    EXPECT_EQ(log.warnings().size(), 2u);
    EXPECT_FALSE(playing.load());
}

TEST_F(LoopWithGstreamer, StopEndsTheBundledAdhanAndIsAdhanPlayingFollows) {
    const auto adhan = resolve_adhan_sound(test::build_resources(), "bundled:nabawi");
    ASSERT_TRUE(adhan.has_value());
    ASSERT_EQ(adhan->filename(), "nabawi.mp3");

    sender.send(Play{adhan->string(), 0.9f});
    journal.wait_for(1);
    EXPECT_TRUE(playing.load());
    sender.send(Stop{});
    EXPECT_THAT(journal.wait_for(3),
                ElementsAre("emit adhan-state true", "emit adhan-state false", "keep_above false"));
    EXPECT_FALSE(playing.load());
}

}  // namespace
}  // namespace noravel
