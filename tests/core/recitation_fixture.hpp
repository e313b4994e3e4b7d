// A throw-away data folder and the recitation commands over it, with their answers
// waited for. Shared by the core tests (fake HTTP) and the network tests (local servers).
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/recitation_store.hpp"
#include "host_fixture.hpp"
#include "temp_resources.hpp"

namespace noravel::test {

inline std::string ayah(int n) {
    char name[16];
    std::snprintf(name, sizeof name, "%06d.mp3", 2000 + n);  // surah 2, ayah n
    return name;
}

inline std::vector<std::string> ayahs(int count) {
    std::vector<std::string> names;
    for (int n = 1; n <= count; ++n) names.push_back(ayah(n));
    return names;
}

inline std::string download_args(const std::vector<std::string>& files, const std::string& reciter = "qari",
                                 const std::string& folder = "Qari_64kbps", const std::string& key = "qari:2") {
    return nlohmann::json{{"key", key}, {"reciter", reciter}, {"folder", folder}, {"files", files}}.dump();
}

inline std::string progress(int done, int total, const std::string& key = "qari:2") {
    return "emit recitation-progress {\"key\":\"" + key + "\",\"done\":" + std::to_string(done) +
           ",\"total\":" + std::to_string(total) + "}";
}

inline std::vector<std::string> progress_events(int count, int total) {
    std::vector<std::string> events;
    for (int done = 1; done <= count; ++done) events.push_back(progress(done, total));
    return events;
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct RecitationFixture {
    RecitationFixture(HttpClient& http, RecitationServer server)
        : files{}, deps{files.root() / "recitations", std::move(server), http, host.events} {
        host.ctx.recitations = &deps;
    }

    std::filesystem::path recitations() const { return files.root() / "recitations"; }
    std::filesystem::path folder(const std::string& reciter = "qari") const { return recitations() / reciter; }

    // Names in the reciter's folder, sorted; empty when the folder does not exist.
    std::vector<std::string> listing(const std::string& reciter = "qari") const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder(reciter), ec)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    void put(const std::string& name, const std::string& body, const std::string& reciter = "qari") {
        std::filesystem::create_directories(folder(reciter));
        std::ofstream(folder(reciter) / name, std::ios::binary) << body;
    }

    // download_recitation through the command table, waiting for its answer.
    CommandOutcome download(const std::string& args) {
        auto answer = std::make_shared<std::promise<CommandOutcome>>();
        auto answered = answer->get_future();
        const bool handled = dispatch_async_command(host.ctx, "download_recitation", args,
                                                    [answer](CommandOutcome outcome) { answer->set_value(outcome); });
        if (!handled) return CommandOutcome{false, nullptr, "not handled"};
        return answered.get();
    }

    TempResources files;
    HostFixture host;
    RecitationDeps deps;
};

}  // namespace noravel::test
