#include "platform/local_files.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using noravel::percent_decode;
using noravel::resolve_local_file;

namespace {

// The page's own conversion: the whole absolute path as one encoded component.
std::string encode(const std::string& path) {
    std::string out = "/";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

class LocalFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/noravel-local-files-XXXXXX";
        base_ = fs::path(mkdtemp(tmpl));
        root_ = base_ / "recitations";
        fs::create_directories(root_ / "r1");
        fs::create_directories(base_ / "recitations-evil");
        write(root_ / "r1" / "001001.mp3");
        write(base_ / "recitations-evil" / "001001.mp3");
        write(base_ / "secret.txt");
        fs::create_symlink(base_ / "secret.txt", root_ / "r1" / "out.mp3");
        fs::create_symlink(root_ / "r1" / "001001.mp3", root_ / "r1" / "in.mp3");
        fs::create_symlink(base_, root_ / "up");
    }
    void TearDown() override { fs::remove_all(base_); }

    static void write(const fs::path& p) { std::ofstream(p) << "ID3"; }

    fs::path base_, root_;
};

TEST_F(LocalFiles, ServesRegularFilesInsideTheFolder) {
    auto file = root_ / "r1" / "001001.mp3";
    EXPECT_EQ(resolve_local_file(root_, encode(file.string())), fs::canonical(file));
    // Plain (unencoded) slashes are accepted too.
    EXPECT_EQ(resolve_local_file(root_, file.string()), fs::canonical(file));
    // A link that stays inside resolves to its target.
    EXPECT_EQ(resolve_local_file(root_, encode((root_ / "r1" / "in.mp3").string())), fs::canonical(file));
}

TEST_F(LocalFiles, RefusesEveryEscape) {
    const std::string r = root_.string();
    const std::string cases[] = {
        r + "/r1/../../secret.txt",                  // dot-dot
        encode(r + "/r1/../../secret.txt"),          // dot-dot, encoded as the page would
        "/" + r.substr(1) + "/r1/%2e%2e/%2e%2e/secret.txt",
        "/" + r.substr(1) + "/r1/%2E%2E%2F%2E%2E%2Fsecret.txt",
        "/%2F" + r.substr(1) + "%2F..%2F..%2Fsecret.txt",
        r + "/r1/./001001.mp3",                      // single dot also refused
        encode(r + "/r1/out.mp3"),                   // link pointing out
        encode(r + "/up/secret.txt"),                // folder link pointing out
        encode((base_ / "recitations-evil" / "001001.mp3").string()),  // look-alike folder
        encode((base_ / "secret.txt").string()),
        encode(r + "/r1"),                           // a directory
        encode(r),                                   // the folder itself
        encode(r + "/r1/missing.mp3"),
        "/etc/passwd",
        "",
        "relative/r1/001001.mp3",
        "/r1%2F001001.mp3",                          // outside once decoded
        "//" + r.substr(1) + "/r1/../r1/001001.mp3", // dot-dot even when it stays inside
        "/" + r.substr(1) + "/r1/001001.mp3%00.txt", // encoded NUL
        "/" + r.substr(1) + "/r1/001001.mp3%2",      // broken escape
        "/" + r.substr(1) + "/r1/%zz.mp3",
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resolve_local_file(root_, c), std::nullopt) << c;
    }
}

TEST_F(LocalFiles, RefusesEverythingWhenTheFolderIsMissing) {
    fs::remove_all(root_);
    EXPECT_EQ(resolve_local_file(root_, encode((root_ / "r1" / "001001.mp3").string())), std::nullopt);
}

TEST(PercentDecode, DecodesOnceAndRejectsMalformedEscapes) {
    EXPECT_EQ(percent_decode("a%20b%2Fc"), "a b/c");
    EXPECT_EQ(percent_decode("%252e"), "%2e");
    EXPECT_EQ(percent_decode("%D9%86"), "\xD9\x86");
    EXPECT_EQ(percent_decode("%"), std::nullopt);
    EXPECT_EQ(percent_decode("%4"), std::nullopt);
    EXPECT_EQ(percent_decode("%g0"), std::nullopt);
    EXPECT_EQ(percent_decode("%00"), std::nullopt);
}

}  // namespace
