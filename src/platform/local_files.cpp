#include "platform/local_files.hpp"

#include <algorithm>
#include <system_error>

namespace noravel {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Component-wise: "a/recitations-evil" is not inside "a/recitations".
bool strictly_inside(const std::filesystem::path& root, const std::filesystem::path& p) {
    auto [r, q] = std::mismatch(root.begin(), root.end(), p.begin(), p.end());
    if (r != root.end()) return false;
    // An empty trailing component (root written with a final '/') does not count.
    for (; q != p.end(); ++q) {
        if (!q->empty()) return true;
    }
    return false;
}

}  // namespace

std::optional<std::string> percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size()) return std::nullopt;
            int hi = hex_value(text[i + 1]);
            int lo = hex_value(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            c = static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        if (c == '\0') return std::nullopt;
        out.push_back(c);
    }
    return out;
}

std::optional<std::filesystem::path> resolve_local_file(const std::filesystem::path& root,
                                                        std::string_view url_path) {
    if (url_path.empty() || url_path.front() != '/') return std::nullopt;
    // "/" + the encoded path ("/%2Fhome%2F…") or the path written plainly ("/home/…").
    auto decoded = percent_decode(url_path);
    if (!decoded) return std::nullopt;
    if (decoded->rfind("//", 0) == 0) decoded->erase(0, 1);

    const std::filesystem::path requested(*decoded);
    for (const auto& part : requested) {
        if (part == "." || part == "..") return std::nullopt;
    }
    if (!root.is_absolute() || !strictly_inside(root.lexically_normal(), requested.lexically_normal())) {
        return std::nullopt;
    }

    std::error_code ec;
    const auto real_root = std::filesystem::canonical(root, ec);
    if (ec) return std::nullopt;
    const auto real = std::filesystem::canonical(requested, ec);
    if (ec || !strictly_inside(real_root, real)) return std::nullopt;
    if (!std::filesystem::is_regular_file(real, ec) || ec) return std::nullopt;
    return real;
}

}  // namespace noravel
