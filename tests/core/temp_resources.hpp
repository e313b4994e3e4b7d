// A throw-away resource folder with an adhan/ subfolder of small files.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

namespace noravel::test {

class TempResources {
public:
    explicit TempResources(std::initializer_list<const char*> adhan_files) {
        std::string pattern = (std::filesystem::temp_directory_path() / "noravel-core-XXXXXX").string();
        root_ = mkdtemp(pattern.data());
        std::filesystem::create_directories(root_ / "adhan");
        for (const char* name : adhan_files) write(root_ / "adhan" / name);
    }
    ~TempResources() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TempResources(const TempResources&) = delete;
    TempResources& operator=(const TempResources&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::string adhan(const std::string& file) const { return (root_ / "adhan" / file).string(); }

    static void write(const std::filesystem::path& path) { std::ofstream(path) << "ID3"; }

private:
    std::filesystem::path root_;
};

}  // namespace noravel::test
