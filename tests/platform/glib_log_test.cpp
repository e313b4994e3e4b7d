// The host's log by area: one GLib domain per area, G_MESSAGES_DEBUG picks areas, and a copy
// of what the desktop log shows goes into the user's log file.
#include <gtest/gtest.h>

#include <glib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/log.hpp"
#include "platform/glib_log.hpp"

namespace noravel {
namespace {

std::string read_all(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(LogAreas, EachAreaIsADomainOfItsOwn) {
    EXPECT_STREQ(log_domain(LogArea::general), "noravel");
    EXPECT_STREQ(log_domain(LogArea::recitation), "noravel-recitation");
    EXPECT_STREQ(log_domain(LogArea::page), "noravel-page");
    EXPECT_EQ(current_log_area(), LogArea::general);
    {
        const LogAreaScope outer(LogArea::update);
        {
            const LogAreaScope inner(LogArea::adhan);
            EXPECT_EQ(current_log_area(), LogArea::adhan);
        }
        EXPECT_EQ(current_log_area(), LogArea::update);
    }
    EXPECT_EQ(current_log_area(), LogArea::general);
}

TEST(LogFile, GetsWhatTheDesktopLogShowsWithItsDomain) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("noravel-log-test-" + std::to_string(getpid()) + ".log");
    std::filesystem::remove(path);
    std::string error;
    ASSERT_TRUE(open_log_file(path.string(), error)) << error;
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    install_glib_log_sink();
    g_setenv("G_MESSAGES_DEBUG", "noravel-adhan", TRUE);
    {
        const LogAreaScope area(LogArea::recitation);
        log_warning("download qari:2 failed: no route to host");
        log_debug("recitation detail nobody asked for");
    }
    {
        const LogAreaScope area(LogArea::adhan);
        log_debug("adhan detail asked for");
    }
    set_log_sink(nullptr);
    g_unsetenv("G_MESSAGES_DEBUG");

    const std::string text = read_all(path);
    EXPECT_NE(text.find("noravel-recitation-WARNING"), std::string::npos) << text;
    EXPECT_NE(text.find("download qari:2 failed: no route to host"), std::string::npos) << text;
    EXPECT_NE(text.find("adhan detail asked for"), std::string::npos) << text;
    EXPECT_EQ(text.find("nobody asked for"), std::string::npos) << "debug of an area not asked for: " << text;
    std::filesystem::remove(path);

    EXPECT_FALSE(open_log_file("/nonexistent-folder/noravel.log", error));
    EXPECT_EQ(error, "/nonexistent-folder/noravel.log: No such file or directory");
}

}  // namespace
}  // namespace noravel
