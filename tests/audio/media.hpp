// Where the generated audio fixtures live, and small helpers shared by the audio tests.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "core/ports.hpp"

namespace noravel::test {

// NORAVEL_TEST_MEDIA (set by CTest), else <build>/test-media beside <build>/bin.
inline std::filesystem::path media_dir() {
    if (const char* dir = std::getenv("NORAVEL_TEST_MEDIA"); dir != nullptr && *dir != '\0') return dir;
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "test-media";
}

inline std::string media(const std::string& name) { return (media_dir() / name).string(); }

// A fresh, empty directory under the system's temporary folder.
inline std::filesystem::path make_temp_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "noravel-audio-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// Polls finished() until it turns true or `limit` passes; returns the time it took.
inline std::chrono::duration<double> wait_until_finished(PlayingSound& sound,
                                                         std::chrono::seconds limit) {
    const auto start = std::chrono::steady_clock::now();
    while (!sound.finished() && std::chrono::steady_clock::now() - start < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::chrono::steady_clock::now() - start;
}

}  // namespace noravel::test
