// The audio thread's loop driving the real GStreamer output.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "../core/fakes.hpp"
#include "audio/gst_output.hpp"
#include "core/audio_loop.hpp"
#include "core/clocks.hpp"
#include "core/sounds.hpp"
#include "media.hpp"

namespace noravel {
namespace {

using ::testing::ElementsAre;
using test::media;

// Runs the loop on its own thread, as the host does; errors land in the journal.
class LoopWithGstreamer : public ::testing::Test {
protected:
    LoopWithGstreamer() {
        setenv(kAudioSinkEnv, "fakesink sync=true", 1);
        auto [tx, rx] = make_audio_channel();
        sender = std::move(tx);
        receiver.emplace(std::move(rx));
        thread = std::thread([this] {
            audio_loop(*receiver, output, playing, events, window, clock,
                       [this](const std::string& text) { journal.record("error " + text); });
        });
    }
    ~LoopWithGstreamer() override {
        sender = AudioSender{};  // the last sender gone closes the channel and ends the loop
        thread.join();
        unsetenv(kAudioSinkEnv);
    }

    test::Journal journal;
    test::FakeEvents events{journal};
    test::FakeWindow window{journal};
    SteadyMonotonicClock clock;
    GstAudioOutput output;
    std::atomic<bool> playing{false};
    AudioSender sender;
    std::optional<AudioReceiver> receiver;
    std::thread thread;
};

TEST_F(LoopWithGstreamer, ABadFileGivesOneErrorLineNoEventAndTheNextPlayWorks) {
    sender.send(Play{media("text.mp3"), 0.9f});
    sender.send(Play{media("tone.mp3"), 0.9f});
    EXPECT_THAT(journal.wait_for(4), ElementsAre("error Could not determine type of stream.",
                                                 "emit adhan-state true",  //
                                                 "emit adhan-state false", "keep_above false"));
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
