// Plays one file through the app's GStreamer output and prints the process's resident
// memory before the first sound, while it plays and its peak; with a count, then starts and
// stops the file that many more times and prints the memory after, to show that a sound
// leaves nothing behind. Driven by bench/audio.sh.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "audio/gst_output.hpp"

namespace {

long status_kb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <audio file> [start/stop cycles]\n", argv[0]);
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
