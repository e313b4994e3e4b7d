// The host's job runner: bounded pool, queue, cancellation by key, progress, shut-down.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/job_runner.hpp"
#include "core/log.hpp"

namespace noravel {
namespace {

using namespace std::chrono_literals;

// Shared state the jobs and the test wait on; every wait has a generous deadline.
struct Board {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int running = 0;
    int most_running = 0;
    std::vector<std::string> ran, dropped, cancelled;

    template <class Pred>
    bool wait(Pred pred) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 30s, [&] { return pred(); });
    }
    void update(const std::function<void()>& change) {
        {
            std::lock_guard lock(mutex);
            change();
        }
        changed.notify_all();
    }
    void release() {
        update([&] { open = true; });
    }
};

// A job that holds its worker until the board opens (or, when `stoppable`, until stopped).
Job gated(Board& board, std::string name, std::string key = {}, bool stoppable = true) {
    Job job;
    job.key = std::move(key);
    job.run = [&board, name, stoppable](JobContext& ctx) {
        board.update([&] {
            board.most_running = std::max(board.most_running, ++board.running);
            board.ran.push_back(name);
        });
        std::stop_callback wake(ctx.stop_token(), [&] { board.update([] {}); });
        {
            std::unique_lock lock(board.mutex);
            board.changed.wait(lock, [&] { return board.open || (stoppable && ctx.cancelled()); });
        }
        board.update([&] { --board.running; });
    };
    job.dropped = [&board, name] { board.update([&] { board.dropped.push_back(name); }); };
    job.on_cancel = [&board, name] { board.update([&] { board.cancelled.push_back(name); }); };
    return job;
}

TEST(JobRunner, RunsAtMostItsSizeAtOnceAndEveryQueuedJobInTurn) {
    Board board;
    JobRunner runner(2);
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(runner.submit(gated(board, "job" + std::to_string(i))));
    ASSERT_TRUE(board.wait([&] { return board.running == 2; })) << "two jobs started";
    EXPECT_EQ(runner.pending(), 6u);
    board.release();
    ASSERT_TRUE(board.wait([&] { return board.ran.size() == 6 && board.running == 0; })) << "all six ran";
    EXPECT_EQ(board.most_running, 2);
    const std::set<std::string> first_two(board.ran.begin(), board.ran.begin() + 2);
    EXPECT_EQ(first_two, (std::set<std::string>{"job0", "job1"})) << "queued jobs start in order";
    EXPECT_TRUE(runner.shut_down(30s));
}

TEST(JobRunner, CancelByKeyDropsQueuedJobsAndStopsRunningOnes) {
    Board board;
    JobRunner runner(1);
    ASSERT_TRUE(runner.submit(gated(board, "first", "a")));
    ASSERT_TRUE(board.wait([&] { return board.running == 1; }));
    ASSERT_TRUE(runner.submit(gated(board, "queued-a", "a")));
    ASSERT_TRUE(runner.submit(gated(board, "queued-b", "b")));

    EXPECT_EQ(runner.cancel("nobody"), 0u);
    EXPECT_EQ(runner.cancel(""), 0u) << "an empty key names no job";
    EXPECT_EQ(runner.cancel("a"), 2u);
    // One worker: b starting means the first job stopped at its cancel, the board still shut.
    ASSERT_TRUE(board.wait([&] { return board.ran.size() == 2; })) << "the running job stopped at its cancel";
    board.release();  // lets b, which nobody cancelled, finish
    ASSERT_TRUE(board.wait([&] { return board.ran.size() == 2 && board.running == 0; })) << "b ran after a stopped";
    EXPECT_EQ(board.ran, (std::vector<std::string>{"first", "queued-b"}));
    EXPECT_EQ(board.dropped, std::vector<std::string>{"queued-a"});
    EXPECT_EQ(board.cancelled, std::vector<std::string>{"first"});
    EXPECT_EQ(runner.cancel("a"), 0u) << "nothing left under the key";
}

TEST(JobRunner, ReportsTheLastProgressOfARunningJob) {
    Board board;
    JobRunner runner;
    std::vector<JobProgress> seen;
    Job job;
    job.key = "dl";
    job.run = [&](JobContext& ctx) {
        ctx.report({1, 3});
        ctx.report({2, 3});
        board.update([&] { board.running = 1; });
        std::unique_lock lock(board.mutex);
        board.changed.wait(lock, [&] { return board.open; });
    };
    job.on_progress = [&](const JobProgress& p) { seen.push_back(p); };
    EXPECT_EQ(runner.progress("dl"), std::nullopt);
    ASSERT_TRUE(runner.submit(std::move(job)));
    ASSERT_TRUE(board.wait([&] { return board.running == 1; }));
    EXPECT_EQ(runner.progress("dl"), (JobProgress{2, 3}));
    EXPECT_EQ(runner.progress("other"), std::nullopt);
    EXPECT_EQ(seen, (std::vector<JobProgress>{{1, 3}, {2, 3}}));
    board.release();
    EXPECT_TRUE(runner.shut_down(30s));
    EXPECT_EQ(runner.progress("dl"), std::nullopt) << "forgotten once the job ended";
}

TEST(JobRunner, ShutDownCancelsRunningJobsDropsQueuedOnesAndRefusesNewOnes) {
    Board board;
    JobRunner runner(2);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(runner.submit(gated(board, "job" + std::to_string(i))));
    ASSERT_TRUE(board.wait([&] { return board.running == 2; }));
    EXPECT_TRUE(runner.shut_down(30s));
    EXPECT_EQ(board.running, 0) << "both running jobs ended before shut_down returned";
    EXPECT_EQ(board.cancelled.size(), 2u);
    EXPECT_EQ(board.dropped, (std::vector<std::string>{"job2", "job3", "job4"}));
    EXPECT_TRUE(runner.stopping().stop_requested());
    EXPECT_FALSE(runner.submit(gated(board, "late")));
    EXPECT_EQ(runner.pending(), 0u);
}

TEST(JobRunner, ShutDownSaysSoWhenAJobOutlivesTheDeadline) {
    Board board;
    {
        JobRunner runner(1);
        ASSERT_TRUE(runner.submit(gated(board, "deaf", "", /*stoppable=*/false)));
        ASSERT_TRUE(board.wait([&] { return board.running == 1; }));
        EXPECT_FALSE(runner.shut_down(20ms)) << "the job ignores its stop and the board is shut";
        EXPECT_EQ(runner.pending(), 1u);
        board.release();
        // The destructor waits for it.
    }
    EXPECT_EQ(board.running, 0);
}

TEST(JobRunner, UrgentJobsRunWhileEveryWorkerIsBusy) {
    Board board;
    JobRunner runner(1);
    ASSERT_TRUE(runner.submit(gated(board, "long")));
    ASSERT_TRUE(board.wait([&] { return board.running == 1; }));
    ASSERT_TRUE(runner.submit(gated(board, "normal")));
    std::atomic<bool> urgent_ran = false;
    Job urgent;
    urgent.priority = JobPriority::urgent;
    urgent.run = [&](JobContext&) { board.update([&] { urgent_ran = true; }); };
    ASSERT_TRUE(runner.submit(std::move(urgent)));
    ASSERT_TRUE(board.wait([&] { return urgent_ran.load(); })) << "the urgent job ran beside the long one";
    EXPECT_EQ(board.ran, std::vector<std::string>{"long"}) << "the normal job still waits for the pool";
    board.release();
    ASSERT_TRUE(board.wait([&] { return board.ran.size() == 2 && board.running == 0; }));
    EXPECT_TRUE(runner.shut_down(30s));
}

TEST(JobRunner, AJobThatThrowsIsLoggedAndTheWorkerGoesOn) {
    static std::vector<std::string> lines;
    lines.clear();
    set_log_sink([](LogLevel, std::string_view message) { lines.emplace_back(message); });
    Board board;
    {
        JobRunner runner(1);
        Job bad;
        bad.key = "bad-key";
        bad.run = [](JobContext&) { throw std::runtime_error("disk gone"); };
        ASSERT_TRUE(runner.submit(std::move(bad)));
        ASSERT_TRUE(runner.submit(gated(board, "next")));
        board.release();
        ASSERT_TRUE(board.wait([&] { return board.ran.size() == 1 && board.running == 0; }));
    }
    set_log_sink(nullptr);
    EXPECT_EQ(lines, std::vector<std::string>{"job bad-key failed: disk gone"});
}

}  // namespace
}  // namespace noravel
