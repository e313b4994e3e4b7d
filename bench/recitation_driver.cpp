// Downloads one surah's ayah files through the app's recitation store and libcurl client,
// the way the download_recitation command does, and prints the wall time.
// Usage: recitation_driver <server origin> <data folder> <ayah count>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/recitation_store.hpp"
#include "net/curl_http.hpp"

namespace {

struct CountingEvents : noravel::EventEmitter {
    int count = 0;
    void emit(const std::string&, const nlohmann::ordered_json&) override { ++count; }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <server origin> <data folder> <ayah count>\n", argv[0]);
        return 2;
    }
    const auto server = noravel::parse_recitation_server(argv[1]);
    if (!server) return 2;
    noravel::CurlHttpClient http(noravel::options_for(*server));
    CountingEvents events;
    noravel::RecitationDeps deps{std::filesystem::path(argv[2]) / "recitations", *server, http, events};
    noravel::RecitationCancels cancels;
    noravel::DownloadRequest request{"bench:2", "bench", "Bench_64kbps", {}};
    const int count = std::atoi(argv[3]);
    for (int ayah = 1; ayah <= count; ++ayah) {
        char name[16];
        std::snprintf(name, sizeof name, "002%03d.mp3", ayah);
        request.files.push_back(name);
    }
    const auto start = std::chrono::steady_clock::now();
    const auto result = noravel::download_recitation(deps, cancels, request);
    const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (result.error) {
        std::fprintf(stderr, "download failed: %s\n", result.error->c_str());
        return 1;
    }
    std::printf("files=%d progress_events=%d wall_ms=%.0f per_file_ms=%.2f\n", count, events.count, ms, ms / count);
    return 0;
}
