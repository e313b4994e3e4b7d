// Test doubles for the core's ports, all writing into one journal so that tests can check
// the order of everything the core did, including what it sent to the audio channel.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/channel.hpp"
#include "core/log.hpp"
#include "core/ports.hpp"

namespace noravel::test {

inline std::string describe(const AudioCommand& command) {
    if (const Play* p = std::get_if<Play>(&command))
        return "play " + p->path + " " + std::to_string(p->volume) +
               (p->fallback.empty() ? "" : " else " + p->fallback);
    return "stop";
}

class Journal {
public:
    // With a receiver, every entry first takes what was sent to the channel so far.
    explicit Journal(AudioReceiver* rx = nullptr) : rx_(rx) {}

    void record(std::string entry) {
        std::lock_guard lock(mutex_);
        drain_locked();
        entries_.push_back(std::move(entry));
        changed_.notify_all();
    }

    std::vector<std::string> entries() {
        std::lock_guard lock(mutex_);
        drain_locked();
        return entries_;
    }

    // Waits until `count` entries exist; a test that hangs here fails by its ctest timeout.
    std::vector<std::string> wait_for(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return entries_.size() >= count; });
        return entries_;
    }

private:
    void drain_locked() {
        if (!rx_) return;
        for (;;) {
            auto next = rx_->recv_for(std::chrono::milliseconds(0));
            if (next.status != RecvStatus::received) break;
            entries_.push_back(describe(*next.value));
        }
    }

    AudioReceiver* rx_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> entries_;
};

// A port that writes each call into the journal and, when told to, then fails.
class JournalPort {
public:
    explicit JournalPort(Journal& journal) : journal_(journal) {}
    bool fail = false;

protected:
    void log(std::string entry) {
        journal_.record(std::move(entry));
        if (fail) throw std::runtime_error("port failure");
    }

private:
    Journal& journal_;
};

class FakeEvents : public EventEmitter, public JournalPort {
public:
    using JournalPort::JournalPort;
    void emit(const std::string& name, const nlohmann::ordered_json& payload) override {
        log("emit " + name + " " + payload.dump());
    }
};

class FakeNotifier : public Notifier, public JournalPort {
public:
    using JournalPort::JournalPort;
    void notify(const std::string& title, const std::string& body, const std::string& url) override {
        log("notify " + title + " | " + body + (url.empty() ? "" : " -> " + url));
    }
};

class FakeWindow : public MainWindow, public JournalPort {
public:
    using JournalPort::JournalPort;
    void show() override { log("show"); }
    void set_keep_above(bool above) override { log(above ? "keep_above true" : "keep_above false"); }
};

class FakeTray : public TrayIcon, public JournalPort {
public:
    using JournalPort::JournalPort;
    void set_tooltip(TooltipPlan plan) override {
        log("tooltip " + plan.text() + (plan.steps() > 0 ? " +" + std::to_string(plan.steps()) : ""));
        last_plan = std::move(plan);
    }
    void set_recitation(std::string text) override { log("recitation " + text); }
    TooltipPlan last_plan;
};

class FakeWallClock : public WallClock {
public:
    explicit FakeWallClock(std::int64_t now = 0) : now(now) {}
    std::int64_t now_ms() override { return now; }
    std::int64_t now;
};

// Collects the log's warnings while it lives (one at a time).
class LogCapture {
public:
    LogCapture() { set_log_sink(sink); }
    ~LogCapture() {
        set_log_sink(nullptr);
        std::lock_guard lock(mutex());
        lines().clear();
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> warnings() {
        std::lock_guard lock(mutex());
        return lines();
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& lines() {
        static std::vector<std::string> l;
        return l;
    }
    static void sink(LogLevel level, std::string_view message) {
        if (level != LogLevel::warning) return;
        std::lock_guard lock(mutex());
        lines().emplace_back(message);
    }
};

}  // namespace noravel::test
