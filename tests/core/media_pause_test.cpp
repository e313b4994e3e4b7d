#include "core/media_pause.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "fakes.hpp"

namespace noravel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kApp = "com.kelvadro.noravel";

// The desktop's players by bus name with their status; every call goes into the journal.
// A player taken away answers nothing, as a closed one does.
class FakePlayers : public MediaPlayers {
public:
    explicit FakePlayers(Journal& journal) : journal_(journal) {}

    void add(const std::string& name, const std::string& status) {
        std::lock_guard lock(mutex_);
        players_[name] = status;
    }
    void remove(const std::string& name) {
        std::lock_guard lock(mutex_);
        players_.erase(name);
    }
    std::string status_of(const std::string& name) {
        std::lock_guard lock(mutex_);
        const auto it = players_.find(name);
        return it == players_.end() ? "gone" : it->second;
    }
    // This player closes as it is asked to pause.
    std::string vanishes_on_pause;

    std::vector<std::string> names() override {
        std::lock_guard lock(mutex_);
        std::vector<std::string> out;
        for (const auto& [name, status] : players_) out.push_back(name);
        // Other services share the bus with the players.
        out.push_back("org.freedesktop.Notifications");
        return out;
    }
    std::optional<std::string> playback_status(const std::string& name) override {
        std::lock_guard lock(mutex_);
        const auto it = players_.find(name);
        if (it == players_.end()) return std::nullopt;
        return it->second;
    }
    bool pause(const std::string& name) override { return set(name, "pause", "Paused"); }
    bool play(const std::string& name) override { return set(name, "play", "Playing"); }

private:
    bool set(const std::string& name, const char* call, const char* status) {
        journal_.record(std::string(call) + " " + name);
        std::lock_guard lock(mutex_);
        if (name == vanishes_on_pause && std::string(call) == "pause") players_.erase(name);
        const auto it = players_.find(name);
        if (it == players_.end()) return false;
        it->second = status;
        return true;
    }

    Journal& journal_;
    std::mutex mutex_;
    std::map<std::string, std::string> players_;
};

TEST(OwnPlayer, IsTheWebViewsNameUnderTheApplicationId) {
    EXPECT_TRUE(is_own_player("org.mpris.MediaPlayer2.com.kelvadro.noravel", kApp));
    EXPECT_TRUE(is_own_player("org.mpris.MediaPlayer2.com.kelvadro.noravel.instance-3", kApp));
    EXPECT_TRUE(is_own_player("org.mpris.MediaPlayer2.com.kelvadro.noravel.Sandboxed.instance-1", kApp));
    EXPECT_FALSE(is_own_player("org.mpris.MediaPlayer2.com.kelvadro.noravelplayer", kApp));
    EXPECT_FALSE(is_own_player("org.mpris.MediaPlayer2.vlc", kApp));
    EXPECT_FALSE(is_own_player("com.kelvadro.noravel", kApp));
}

TEST(MediaPause, PausesOnlyThePlayersThatPlayAndResumesExactlyThose) {
    Journal journal;
    FakePlayers players(journal);
    players.add("org.mpris.MediaPlayer2.music", "Playing");
    players.add("org.mpris.MediaPlayer2.video", "Paused");
    players.add("org.mpris.MediaPlayer2.radio", "Stopped");
    players.add("org.mpris.MediaPlayer2.com.kelvadro.noravel.instance-1", "Playing");

    const std::vector<std::string> paused = pause_playing(players, kApp);
    EXPECT_THAT(paused, ElementsAre("org.mpris.MediaPlayer2.music"));
    EXPECT_EQ(players.status_of("org.mpris.MediaPlayer2.music"), "Paused");
    // The app's own player is left to the page, which stops it.
    EXPECT_EQ(players.status_of("org.mpris.MediaPlayer2.com.kelvadro.noravel.instance-1"), "Playing");

    resume_paused(players, paused);
    EXPECT_THAT(journal.entries(),
                ElementsAre("pause org.mpris.MediaPlayer2.music", "play org.mpris.MediaPlayer2.music"));
    EXPECT_EQ(players.status_of("org.mpris.MediaPlayer2.music"), "Playing");
    EXPECT_EQ(players.status_of("org.mpris.MediaPlayer2.video"), "Paused");
}

TEST(MediaPause, APlayerThatVanishesIsPassedOverWithoutAWarning) {
    Journal journal;
    FakePlayers players(journal);
    LogCapture log;
    players.add("org.mpris.MediaPlayer2.a", "Playing");
    players.add("org.mpris.MediaPlayer2.b", "Playing");
    players.add("org.mpris.MediaPlayer2.c", "Playing");
    players.vanishes_on_pause = "org.mpris.MediaPlayer2.c";

    const std::vector<std::string> paused = pause_playing(players, kApp);
    // c closed as it was asked: there is nothing of it to resume.
    EXPECT_THAT(paused, ElementsAre("org.mpris.MediaPlayer2.a", "org.mpris.MediaPlayer2.b"));
    players.remove("org.mpris.MediaPlayer2.a");  // closed during the adhan
    resume_paused(players, paused);

    EXPECT_EQ(players.status_of("org.mpris.MediaPlayer2.b"), "Playing");
    EXPECT_THAT(journal.entries(), ElementsAre("pause org.mpris.MediaPlayer2.a", "pause org.mpris.MediaPlayer2.b",
                                               "pause org.mpris.MediaPlayer2.c", "play org.mpris.MediaPlayer2.b"));
    EXPECT_THAT(log.warnings(), IsEmpty());
}

TEST(MediaPause, APlayerTheUserStoppedOrStartedDuringTheAdhanIsLeftAlone) {
    Journal journal;
    FakePlayers players(journal);
    players.add("org.mpris.MediaPlayer2.stopped", "Playing");
    players.add("org.mpris.MediaPlayer2.restarted", "Playing");
    const std::vector<std::string> paused = pause_playing(players, kApp);
    players.add("org.mpris.MediaPlayer2.stopped", "Stopped");
    players.add("org.mpris.MediaPlayer2.restarted", "Playing");

    resume_paused(players, paused);
    EXPECT_THAT(journal.entries(),
                ElementsAre("pause org.mpris.MediaPlayer2.restarted", "pause org.mpris.MediaPlayer2.stopped"));
    EXPECT_EQ(players.status_of("org.mpris.MediaPlayer2.stopped"), "Stopped");
}

TEST(MediaPauseLoop, HoldsUntilReleasedOnceAndResumesWhatIsHeldWhenClosed) {
    Journal journal;
    FakePlayers players(journal);
    players.add("org.mpris.MediaPlayer2.music", "Playing");
    auto [tx, rx] = make_channel<MediaPauseCommand>();
    std::thread loop([&, &rx = rx] { media_pause_loop(rx, players, kApp); });

    tx.send(MediaPauseCommand::hold);
    tx.send(MediaPauseCommand::hold);  // a second adhan straight after the first
    tx.send(MediaPauseCommand::release);
    tx.send(MediaPauseCommand::release);  // nothing held: nothing to do
    journal.wait_for(2);
    players.add("org.mpris.MediaPlayer2.late", "Playing");
    tx.send(MediaPauseCommand::hold);
    journal.wait_for(4);
    tx = MediaPauseSender();  // the host quits during this adhan
    loop.join();

    EXPECT_THAT(journal.entries(),
                ElementsAre("pause org.mpris.MediaPlayer2.music", "play org.mpris.MediaPlayer2.music",
                            "pause org.mpris.MediaPlayer2.late", "pause org.mpris.MediaPlayer2.music",
                            "play org.mpris.MediaPlayer2.late", "play org.mpris.MediaPlayer2.music"));
}

TEST(AdhanMediaCourtesy, StopsTheRecitationAndHoldsThePlayersOnlyWhenTheSettingIsOn) {
    Journal journal;
    FakeEvents page(journal);
    bool enabled = true;
    auto [tx, rx] = make_channel<MediaPauseCommand>();
    AdhanMediaCourtesy courtesy(tx, page, [&] { return enabled; });
    auto sent = [&rx = rx] {
        std::vector<std::string> out;
        for (;;) {
            auto next = rx.recv_for(std::chrono::milliseconds(0));
            if (next.status != RecvStatus::received) return out;
            out.push_back(*next.value == MediaPauseCommand::hold ? "hold" : "release");
        }
    };

    courtesy.adhan_state(true);
    EXPECT_THAT(journal.entries(), ElementsAre("emit recitation-stop null"));
    EXPECT_THAT(sent(), ElementsAre("hold"));
    courtesy.adhan_state(false);
    EXPECT_THAT(sent(), ElementsAre("release"));

    enabled = false;
    courtesy.adhan_state(true);
    courtesy.adhan_state(false);
    EXPECT_THAT(journal.entries(), ElementsAre("emit recitation-stop null"));
    // Releasing is always safe: a setting switched off during an adhan still resumes.
    EXPECT_THAT(sent(), ElementsAre("release"));
}

}  // namespace
}  // namespace noravel::test
