// Where the running executable finds its resources.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/app_paths.hpp"

namespace noravel {
namespace {

namespace fs = std::filesystem;

TEST(ResourceDir, SitsBesideTheExecutablesFolder) {
    const auto dir = resource_dir();
    ASSERT_TRUE(dir.has_value());
    EXPECT_EQ(dir->filename(), "noravel");
    EXPECT_EQ(dir->parent_path().filename(), "share");
    const auto exe = current_executable();
    ASSERT_TRUE(exe.has_value());
    EXPECT_EQ(exe->filename(), "platform_tests");
    EXPECT_TRUE(fs::equivalent(dir->parent_path().parent_path(), exe->parent_path().parent_path()));
}

}  // namespace
}  // namespace noravel
