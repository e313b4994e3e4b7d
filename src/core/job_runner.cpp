#include "core/job_runner.hpp"

#include <pthread.h>

#include <algorithm>
#include <exception>
#include <system_error>

#include "core/best_effort.hpp"

namespace noravel {

struct JobContext::Entry {
    Job job;
    std::stop_source stop;
    std::optional<JobProgress> progress;  // guarded by the runner's mutex
    bool cancel_sent = false;             // guarded by the runner's mutex
};

void JobContext::report(JobProgress progress) const {
    {
        std::lock_guard lock(runner_.mutex_);
        entry_->progress = progress;
    }
    if (entry_->job.on_progress) ignoring_failure("job progress", [&] { entry_->job.on_progress(progress); });
}

JobRunner::JobRunner(std::size_t workers) : limit_(std::max<std::size_t>(workers, 1)) {}

JobRunner::~JobRunner() { stop_all(std::nullopt); }

bool JobRunner::runnable() const {
    if (queue_.empty()) return false;
    return queue_.front()->job.priority == JobPriority::urgent || normal_running_ < limit_;
}

bool JobRunner::submit(Job job) {
    std::lock_guard lock(mutex_);
    if (stopping_flag_) return false;
    auto entry = std::make_shared<Entry>();
    const bool urgent = job.priority == JobPriority::urgent;
    entry->job = std::move(job);
    // Urgent jobs keep their own order, ahead of every normal one.
    if (urgent) {
        auto first_normal = std::find_if(queue_.begin(), queue_.end(),
                                         [](const auto& e) { return e->job.priority != JobPriority::urgent; });
        queue_.insert(first_normal, entry);
    } else {
        queue_.push_back(entry);
    }
    // Normal jobs have the pool's size of threads besides those busy with urgent jobs; urgent
    // ones a few beyond it.
    const std::size_t cap = limit_ + (urgent ? kUrgentExtraWorkers : std::min(urgent_running_, kUrgentExtraWorkers));
    if (idle_ < queue_.size() && threads_.size() < cap) {
        try {
            threads_.emplace_back([this] { serve(); });
        } catch (const std::system_error& e) {
            if (threads_.empty()) {
                queue_.erase(std::find(queue_.begin(), queue_.end(), entry));
                warn_failed("starting a worker thread", e.what());
                return false;
            }
            // The threads there are take it in turn.
        }
    }
    work_.notify_one();
    return true;
}

void JobRunner::serve() {
    pthread_setname_np(pthread_self(), "noravel-job");
    std::unique_lock lock(mutex_);
    ++idle_;
    for (;;) {
        work_.wait(lock, [&] { return stopping_flag_ || runnable(); });
        if (stopping_flag_) {  // the queue was dropped when shut_down began
            --idle_;
            return;
        }
        --idle_;
        std::shared_ptr<Entry> entry = std::move(queue_.front());
        queue_.pop_front();
        const bool normal = entry->job.priority == JobPriority::normal;
        ++(normal ? normal_running_ : urgent_running_);
        running_.push_back(entry);
        lock.unlock();

        JobContext context(*this, entry, entry->stop.get_token());
        const LogAreaScope area(entry->job.area);
        try {
            entry->job.run(context);
        } catch (const std::exception& e) {
            warn_failed("job " + entry->job.key, e.what());
        } catch (...) {
            warn_failed("job " + entry->job.key);
        }

        lock.lock();
        running_.erase(std::find(running_.begin(), running_.end(), entry));
        --(normal ? normal_running_ : urgent_running_);
        ++idle_;  // free again before `done` is told
        finished_.notify_all();
        // A freed normal slot may let a queued job start on another idle worker.
        work_.notify_all();
        std::function<void()> done = std::move(entry->job.done);
        // The job's functions (and what they hold) go before the next job starts.
        entry.reset();
        if (done) {
            lock.unlock();
            ignoring_failure("job done", done);
            lock.lock();
        }
    }
}

std::size_t JobRunner::cancel(std::string_view key) {
    if (key.empty()) return 0;
    std::vector<std::function<void()>> calls;
    std::size_t count = 0;
    {
        std::lock_guard lock(mutex_);
        for (auto it = queue_.begin(); it != queue_.end();) {
            if ((*it)->job.key != key) {
                ++it;
                continue;
            }
            if ((*it)->job.dropped) calls.push_back(std::move((*it)->job.dropped));
            it = queue_.erase(it);
            ++count;
        }
        for (auto& entry : running_) {
            if (entry->job.key != key) continue;
            ++count;
            entry->stop.request_stop();
            if (!entry->cancel_sent && entry->job.on_cancel) calls.push_back(entry->job.on_cancel);
            entry->cancel_sent = true;
        }
    }
    for (auto& call : calls) ignoring_failure("cancelling a job", call);
    return count;
}

std::optional<JobProgress> JobRunner::progress(std::string_view key) const {
    std::lock_guard lock(mutex_);
    for (const auto& entry : running_) {
        if (entry->job.key == key && entry->progress) return entry->progress;
    }
    return std::nullopt;
}

std::size_t JobRunner::pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size() + running_.size();
}

std::vector<std::function<void()>> JobRunner::cancel_all_locked() {
    std::vector<std::function<void()>> calls;
    stopping_flag_ = true;
    for (auto& entry : queue_) {
        if (entry->job.dropped) calls.push_back(std::move(entry->job.dropped));
    }
    queue_.clear();
    for (auto& entry : running_) {
        entry->stop.request_stop();
        if (!entry->cancel_sent && entry->job.on_cancel) calls.push_back(entry->job.on_cancel);
        entry->cancel_sent = true;
    }
    return calls;
}

bool JobRunner::shut_down(std::chrono::milliseconds deadline) { return stop_all(deadline); }

bool JobRunner::stop_all(std::optional<std::chrono::milliseconds> deadline) {
    std::vector<std::function<void()>> calls;
    {
        std::lock_guard lock(mutex_);
        calls = cancel_all_locked();
    }
    stopping_.request_stop();
    work_.notify_all();
    for (auto& call : calls) ignoring_failure("cancelling a job", call);
    std::vector<std::thread> threads;
    {
        std::unique_lock lock(mutex_);
        const auto ended = [&] { return running_.empty(); };
        if (!deadline) {
            finished_.wait(lock, ended);
        } else if (!finished_.wait_for(lock, *deadline, ended)) {
            return false;
        }
        threads = std::move(threads_);
    }
    // Every job has ended: the workers are back in their wait, or leaving it.
    for (auto& thread : threads) thread.join();
    return true;
}

}  // namespace noravel
