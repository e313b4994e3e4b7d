// Small pieces the platform tests share (they are built together in one unity batch, so each
// may be defined once only).
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace platform_test {

// A shell service's answer as the page would receive it.
struct Answer {
    bool ok;
    nlohmann::json value;
    std::string error;
};

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace platform_test
