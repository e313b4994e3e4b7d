// Plays one file through the app's GStreamer output and prints the process's resident
// memory before the first sound, while it plays and its peak; with a count, then starts and
// stops the file that many more times and prints the memory after, to show that a sound
// leaves nothing behind. With `heap <plays>`, plays the file to its end that many times through
// the app's audio thread (its loop, its start helper and the output, as an adhan goes) and prints
// the heap after 50, 200, 500, … plays: bytes in use (mallinfo2), malloc arenas, anonymous memory
// and threads. Driven by bench/audio.sh.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "audio/gst_output.hpp"
#include "core/audio_loop.hpp"

namespace {

long field_kb(const char* file, const char* field) {
    std::ifstream in(file);
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
    }
    return -1;
}

long status_kb(const char* field) { return field_kb("/proc/self/status", field); }

int malloc_arenas() {
    char* text = nullptr;
    std::size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    if (out == nullptr) return -1;
    malloc_info(0, out);
    std::fclose(out);
    int arenas = 0;
    for (const char* at = text; (at = std::strstr(at, "<heap nr=")) != nullptr; ++at) ++arenas;
    std::free(text);
    return arenas;
}

struct Quiet : noravel::EventEmitter, noravel::MainWindow, noravel::MonotonicClock {
    void emit(const std::string&, const nlohmann::ordered_json&) override {}
    void show() override {}
    void set_keep_above(bool) override {}
    std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
};

int heap_run(const char* file, int plays) {
    noravel::GstAudioOutput output;
    auto [tx, rx] = noravel::make_audio_channel();
    std::atomic<bool> playing{false};
    Quiet quiet;
    noravel::JobRunner jobs;
    std::thread audio([&, rx = std::move(rx)]() mutable {
        noravel::audio_loop(rx, output, jobs, playing, quiet, quiet, quiet, {std::chrono::milliseconds(2)});
    });
    auto play_once = [&] {
        noravel::Play play{file, 0.9f};
        play.report = std::make_shared<noravel::StartReport>();
        tx.send(play);
        const auto result = play.report->wait_for(std::chrono::seconds(30));
        if (!result || result->silent) return false;
        while (playing.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return true;
    };
    bool ok = true;
    for (int i = 0; i < 5 && ok; ++i) ok = play_once();  // warm-up: plugins, caches, first arenas
    const auto base = mallinfo2();
    const long base_anon = field_kb("/proc/self/smaps_rollup", "Anonymous");
    std::printf("before: in use %zu kB, arenas %d, anonymous %ld kB, threads %ld\n", base.uordblks / 1024,
                malloc_arenas(), base_anon, status_kb("Threads"));
    for (int i = 1; i <= plays && ok; ++i) {
        ok = play_once();
        if (i == 50 || i == 200 || i == 500 || i % 1000 == 0 || i == plays) {
            const auto now = mallinfo2();
            const long grown = static_cast<long>(now.uordblks) - static_cast<long>(base.uordblks);
            std::printf("after %d plays: in use %+ld B/play, arenas %d, anonymous %+ld kB, threads %ld\n", i, grown / i,
                        malloc_arenas(), field_kb("/proc/self/smaps_rollup", "Anonymous") - base_anon,
                        status_kb("Threads"));
            std::fflush(stdout);
        }
    }
    tx = noravel::AudioSender();
    audio.join();
    if (!ok) std::fprintf(stderr, "a play did not start\n");
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[2]) == "heap") return heap_run(argv[1], std::stoi(argv[3]));
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <audio file> [start/stop cycles | heap <plays>]\n", argv[0]);
        return 2;
    }
    noravel::GstAudioOutput output;
    std::printf("rss_idle_kb %ld\n", status_kb("VmRSS"));

    auto sound = output.start(argv[1], 0.9f);
    long playing_max = 0;
    while (!sound->finished()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        playing_max = std::max(playing_max, status_kb("VmRSS"));
    }
    std::printf("rss_playing_max_kb %ld\n", playing_max);
    sound.reset();
    std::printf("rss_after_kb %ld\n", status_kb("VmRSS"));
    std::printf("rss_peak_kb %ld\n", status_kb("VmHWM"));

    const int cycles = argc == 3 ? std::stoi(argv[2]) : 0;
    if (cycles > 0) {
        for (int i = 1; i <= cycles; ++i) {
            auto again = output.start(argv[1], 0.9f);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            again->stop();
            if (i % 100 == 0) std::printf("rss_after_%d_more_sounds_kb %ld\n", i, status_kb("VmRSS"));
        }
    }
    return 0;
}
