#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/sandbox_probe.hpp"

namespace noravel {
namespace {

using namespace std::chrono_literals;

// A stand-in for bwrap: a shell script with `body`.
class FakeBwrap {
public:
    explicit FakeBwrap(const std::string& body) {
        std::string pattern = (std::filesystem::temp_directory_path() / "noravel-bwrap-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
        path_ = dir_ / "bwrap";
        std::ofstream(path_) << "#!/bin/sh\n" << body << "\n";
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
    }
    ~FakeBwrap() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string path() const { return path_.string(); }

private:
    std::filesystem::path dir_;
    std::filesystem::path path_;
};

TEST(SandboxProbe, ABubblewrapThatRunsItsProgramIsUsable) {
    // The program bwrap is asked to run comes last; running it is what a working bwrap does.
    FakeBwrap bwrap("for last; do :; done; exec \"$last\"");
    const auto probe = probe_web_sandbox(bwrap.path(), 5000ms);
    EXPECT_TRUE(probe.usable) << probe.reason;
}

TEST(SandboxProbe, ABubblewrapThatCannotMakeNamespacesIsNotAndSaysWhy) {
    FakeBwrap bwrap("echo 'bwrap: No permissions to create new namespace' >&2; echo second line >&2; exit 1");
    const auto probe = probe_web_sandbox(bwrap.path(), 5000ms);
    EXPECT_FALSE(probe.usable);
    EXPECT_EQ(probe.reason, "bwrap: No permissions to create new namespace");
}

TEST(SandboxProbe, ABubblewrapThatHangsIsEndedAtTheLimit) {
    FakeBwrap bwrap("exec sleep 60");
    const auto probe = probe_web_sandbox(bwrap.path(), 200ms);
    EXPECT_FALSE(probe.usable);
    EXPECT_NE(probe.reason.find("did not finish within 200 ms"), std::string::npos) << probe.reason;
}

TEST(SandboxProbe, NoBubblewrapIsNoSandbox) {
    const auto probe = probe_web_sandbox("/nonexistent/bwrap", 1000ms);
    EXPECT_FALSE(probe.usable);
    EXPECT_EQ(probe.reason, "/nonexistent/bwrap is missing");
}

}  // namespace
}  // namespace noravel
