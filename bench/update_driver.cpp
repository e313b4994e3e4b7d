// Installs one update through the app's updater and libcurl client, the way the update
// command does, and checks what the page would see: one Started with the whole length,
// Progress pieces that only add (never zero, never past the length) and sum to it, one
// Finished. Prints the wall time and the longest pause between events (a break in the link).
// Exits non-zero when the install or a check fails.
// Usage: update_driver <manifest url> <CA file> <public key> <install root> <version>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "core/updater.hpp"
#include "net/curl_http.hpp"

namespace {

using Clock = std::chrono::steady_clock;

struct Timed {
    Clock::time_point at;
    nlohmann::ordered_json payload;
};

struct RecordedEvents : noravel::EventEmitter {
    std::mutex mutex;
    std::vector<Timed> events;
    void emit(const std::string& name, const nlohmann::ordered_json& payload) override {
        std::lock_guard lock(mutex);
        if (name == "update-progress") events.push_back({Clock::now(), payload});
    }
};

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The faults in the event sequence, one line each; empty when it is exact.
std::vector<std::string> check_events(const std::vector<Timed>& events, std::uint64_t& total) {
    std::vector<std::string> faults;
    if (events.size() < 3) return {"fewer than three events"};
    const auto& first = events.front().payload;
    if (first["event"] != "Started" || !first["contentLength"].is_number_unsigned()) {
        faults.push_back("first event is not Started with a length: " + first.dump());
        return faults;
    }
    total = first["contentLength"].get<std::uint64_t>();
    if (events.back().payload != nlohmann::ordered_json{{"event", "Finished"}}) {
        faults.push_back("last event is not Finished: " + events.back().payload.dump());
    }
    std::uint64_t sum = 0;
    for (std::size_t i = 1; i + 1 < events.size(); ++i) {
        const auto& e = events[i].payload;
        if (e["event"] != "Progress" || !e["chunkLength"].is_number_unsigned() || e["chunkLength"] == 0) {
            faults.push_back("event " + std::to_string(i) + " is not a non-empty Progress: " + e.dump());
            continue;
        }
        sum += e["chunkLength"].get<std::uint64_t>();
        if (sum > total) faults.push_back("progress passed the length at event " + std::to_string(i));
    }
    if (sum != total) faults.push_back("progress sums to " + std::to_string(sum) + ", not " + std::to_string(total));
    return faults;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s <manifest url> <CA file> <public key> <install root> <version>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root = argv[4];
    const std::filesystem::path running = root / "noravel-0.11.0-linux-x86_64" / "bin" / "noravel";
    noravel::CurlHttpClient http(noravel::CurlOptions{.ca_file = std::string(argv[2])});
    RecordedEvents events;
    noravel::Updater updater({argv[1], argv[3], "linux-x86_64", "0.11.0"}, http, events,
                             [&] { return std::optional<std::filesystem::path>(running); });
    const auto start = Clock::now();
    try {
        updater.download_and_install(argv[5]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "update failed after %.1f s: %s\n", seconds(Clock::now() - start), e.what());
        return 1;
    }
    const auto end = Clock::now();
    std::printf("installed %s (signature checked over the whole file) in %.1f s\n", argv[5], seconds(end - start));

    std::uint64_t total = 0;
    const auto faults = check_events(events.events, total);
    std::printf("progress events: %zu, length %llu\n", events.events.size(), static_cast<unsigned long long>(total));
    // The longest pause between two events, and how far the pieces had come: the break.
    std::uint64_t sum = 0, sum_at_gap = 0;
    Clock::duration longest{};
    for (std::size_t i = 1; i < events.events.size(); ++i) {
        const auto gap = events.events[i].at - events.events[i - 1].at;
        if (gap > longest) longest = gap, sum_at_gap = sum;
        const auto& e = events.events[i].payload;
        if (e.contains("chunkLength") && e["chunkLength"].is_number_unsigned())
            sum += e["chunkLength"].get<std::uint64_t>();
    }
    std::printf("longest pause between events: %.2f s, at %llu bytes (%.1f %%)\n", seconds(longest),
                static_cast<unsigned long long>(sum_at_gap), total ? 100.0 * sum_at_gap / total : 0.0);
    for (const auto& f : faults) std::printf("FAULT: %s\n", f.c_str());
    std::printf("progress exact and monotonic: %s\n", faults.empty() ? "yes" : "no");
    return faults.empty() ? 0 : 1;
}
