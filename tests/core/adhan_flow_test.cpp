// The whole path of an adhan through the core: the scheduler's Play reaches the audio loop,
// the page can ask whether it plays, and stop_adhan ends it.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "core/audio_loop.hpp"
#include "core/clocks.hpp"
#include "core/commands.hpp"
#include "core/scheduler.hpp"
#include "fakes.hpp"
#include "temp_resources.hpp"

namespace noravel::test {
namespace {

class EndlessOutput : public AudioOutput {
public:
    explicit EndlessOutput(Journal& journal) : journal_(journal) {}
    std::unique_ptr<PlayingSound> start(const std::string& path, float volume) override {
        journal_.record("start " + path + " " + std::to_string(volume));
        struct Sound : PlayingSound {
            bool finished() override { return false; }
            void stop() override {}
        };
        return std::make_unique<Sound>();
    }

private:
    Journal& journal_;
};

TEST(AdhanFlow, AlarmPlaysUntilThePageStopsIt) {
    TempResources res({"nabawi.mp3"});
    auto [tx, rx] = make_audio_channel();
    Journal journal;
    AppState state(tx);
    tx = AudioSender();  // the state holds the only sender, as in the host
    RecitationCancels cancels;
    FakeWallClock clock(1'700'000'000'000);
    FakeWindow window(journal);
    FakeTray tray(journal);
    FakeNotifier notifier(journal);
    FakeEvents events(journal);
    EndlessOutput output(journal);
    SteadyMonotonicClock monotonic;
    JobRunner jobs;
    CommandContext ctx{state, cancels, clock, window, tray, res.root(), {}};
    SchedulerDeps deps{state, clock, notifier, events, window, res.root(), {}, {}, {}};

    std::thread audio([&] {
        audio_loop(rx, output, jobs, *state.adhan_playing, events, window, monotonic,
                   AudioTimings{std::chrono::milliseconds(2), kSoundStartLimit});
    });

    ASSERT_TRUE(
        dispatch_command(ctx, "set_schedule",
                         R"({"alarms":[{"id":1,"triggerAt":1700000000000,"kind":"adhan","title":"t","body":"b"}]})")
            ->ok);
    run_scheduler_pass(deps);
    // notify, emit adhan, show, keep above (scheduler) and start, adhan-state true (audio), in any interleaving.
    journal.wait_for(6);
    while (!dispatch_command(ctx, "is_adhan_playing", "")->value.get<bool>()) std::this_thread::yield();

    ASSERT_TRUE(dispatch_command(ctx, "stop_adhan", "")->ok);
    journal.wait_for(8);
    EXPECT_EQ(dispatch_command(ctx, "is_adhan_playing", "")->value, false);

    const auto entries = journal.entries();
    const auto position = [&](const std::string& e) {
        return std::find(entries.begin(), entries.end(), e) - entries.begin();
    };
    const auto start = position("start " + res.adhan("nabawi.mp3") + " 0.900000");
    ASSERT_LT(start, 8);
    EXPECT_LT(start, position("emit adhan-state true"));
    EXPECT_LT(position("notify t | b"), position("show"));
    EXPECT_LT(position("show"), position("keep_above true"));
    EXPECT_EQ(std::vector<std::string>(entries.end() - 2, entries.end()),
              (std::vector<std::string>{"emit adhan-state false", "keep_above false"}));

    // The host's state owns the last sender: dropping it ends the audio thread.
    state.audio_tx = AudioSender();
    audio.join();
}

}  // namespace
}  // namespace noravel::test
