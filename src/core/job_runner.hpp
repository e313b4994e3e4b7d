// Blocking work the host runs off the main thread (downloads, update checks, sound starts):
// a bounded pool of worker threads with a queue, cancellation by key and progress. The host
// owns one; shut_down ends every job before the host destroys what the jobs use.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/log.hpp"

namespace noravel {

struct JobProgress {
    std::uint64_t done = 0;
    std::uint64_t total = 0;  // 0 when unknown
    friend bool operator==(const JobProgress&, const JobProgress&) = default;
};

class JobRunner;

// What a running job sees of the runner.
class JobContext {
public:
    // Stop is requested when the job's key is cancelled or the runner shuts down.
    std::stop_token stop_token() const { return stop_; }
    bool cancelled() const { return stop_.stop_requested(); }
    // Records the job's progress (see JobRunner::progress) and hands it to the job's on_progress.
    void report(JobProgress progress) const;

private:
    friend class JobRunner;
    struct Entry;
    JobContext(JobRunner& runner, std::shared_ptr<Entry> entry, std::stop_token stop)
        : runner_(runner), entry_(std::move(entry)), stop_(std::move(stop)) {}

    JobRunner& runner_;
    std::shared_ptr<Entry> entry_;
    std::stop_token stop_;
};

enum class JobPriority {
    normal,
    // Taken before every queued normal job, and given a thread of its own (up to
    // kUrgentExtraWorkers beyond the pool) when every worker is busy: an adhan's sound must
    // not wait behind recitation downloads.
    urgent,
};

struct Job {
    std::string key;  // empty: not cancellable by key
    std::function<void(JobContext&)> run;
    // Called instead of `run` when the job is cancelled, or the runner shuts down, before it
    // started; on the cancelling thread.
    std::function<void()> dropped;
    // Called once when the job is cancelled while it runs, on the cancelling thread: a nudge
    // for work that waits on something other than the stop token.
    std::function<void()> on_cancel;
    // Called from the job's thread with every report.
    std::function<void(const JobProgress&)> on_progress;
    // Called from the job's thread once `run` has returned and the worker counts as free
    // again: whoever waits for the job and then submits the next one finds it free.
    std::function<void()> done;
    JobPriority priority = JobPriority::normal;
    // The log area of the job's lines.
    LogArea area = LogArea::general;
};

class JobRunner {
public:
    static constexpr std::size_t kDefaultWorkers = 4;
    // The notifications' worker, a sound start, and one start that has not returned.
    static constexpr std::size_t kUrgentExtraWorkers = 3;

    // At most `workers` (at least 1) normal jobs run at once; threads start as work arrives
    // and stay until shut_down.
    explicit JobRunner(std::size_t workers = kDefaultWorkers);
    // Cancels everything and waits, however long it takes, for the running jobs to end.
    ~JobRunner();
    JobRunner(const JobRunner&) = delete;
    JobRunner& operator=(const JobRunner&) = delete;

    // Queues the job; false (nothing called) once shut_down has begun or when no thread can
    // be started for it.
    bool submit(Job job);
    // Drops the queued jobs with this key and asks the running ones to stop; how many there were.
    std::size_t cancel(std::string_view key);
    // The last progress a running job with this key reported; nullopt when none did.
    std::optional<JobProgress> progress(std::string_view key) const;
    // Jobs queued or running.
    std::size_t pending() const;

    // Refuses new jobs, drops the queued ones, cancels the running ones and waits up to
    // `deadline` for them to end. true: every job ended and every worker is joined, so what
    // the jobs use may go. false: some job still runs and still uses it.
    bool shut_down(std::chrono::milliseconds deadline);
    // Stop is requested once shut_down begins: for work that outlives a single job's token
    // (an HTTP client aborting its transfers).
    std::stop_token stopping() const { return stopping_.get_token(); }

private:
    friend class JobContext;
    using Entry = JobContext::Entry;

    void serve();
    bool runnable() const;
    std::vector<std::function<void()>> cancel_all_locked();
    bool stop_all(std::optional<std::chrono::milliseconds> deadline);

    const std::size_t limit_;
    mutable std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable finished_;
    std::deque<std::shared_ptr<Entry>> queue_;
    std::vector<std::shared_ptr<Entry>> running_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    std::size_t normal_running_ = 0;
    std::size_t urgent_running_ = 0;
    bool stopping_flag_ = false;
    std::stop_source stopping_;
};

}  // namespace noravel
