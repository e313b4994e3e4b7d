// Start at login: where the entry goes, how the Exec line is quoted, and enable/disable.
#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/app_paths.hpp"
#include "platform/autostart.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;
using namespace noravel;

namespace {

class TempDir {
public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "noravel-autostart-XXXXXX").string();
        path_ = g_mkdtemp(tmpl.data());
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

using platform_test::read_file;

void write_file(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// The command line a desktop runs for the entry: the key file's string value, split the way
// GLib's launcher does, field codes ("%%" → "%") expanded per argument.
std::vector<std::string> launched_argv(const fs::path& entry) {
    GKeyFile* kf = g_key_file_new();
    EXPECT_TRUE(g_key_file_load_from_file(kf, entry.c_str(), G_KEY_FILE_NONE, nullptr));
    gchar* exec = g_key_file_get_string(kf, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr);
    g_key_file_free(kf);
    std::vector<std::string> out;
    if (exec == nullptr) return out;
    gchar** argv = nullptr;
    EXPECT_TRUE(g_shell_parse_argv(exec, nullptr, &argv, nullptr)) << exec;
    g_free(exec);
    for (gchar** a = argv; a && *a; ++a) {
        std::string arg, raw = *a;
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '%' && i + 1 < raw.size() && raw[i + 1] == '%') ++i;
            arg += raw[i];
        }
        out.push_back(arg);
    }
    g_strfreev(argv);
    return out;
}

int count_lines_starting(const std::string& text, const std::string& prefix) {
    std::istringstream in(text);
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line.rfind(prefix, 0) == 0;
    return n;
}

}  // namespace

TEST(AutostartPath, FollowsXdgConfigHomeWithTheHomeDefault) {
    struct Case {
        const char* xdg;
        const char* home;
        std::optional<fs::path> expected;
    };
    const Case cases[] = {
        {"/cfg", "/home/u", fs::path("/cfg/autostart/com.kelvadro.noravel.desktop")},
        {nullptr, "/home/u", fs::path("/home/u/.config/autostart/com.kelvadro.noravel.desktop")},
        {"", "/home/u", fs::path("/home/u/.config/autostart/com.kelvadro.noravel.desktop")},
        {"relative/cfg", "/home/u", fs::path("/home/u/.config/autostart/com.kelvadro.noravel.desktop")},
        {nullptr, nullptr, std::nullopt},
        {"rel", "also-rel", std::nullopt},
    };
    for (const auto& c : cases) {
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(autostart_entry_path(), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
}

TEST(AutostartExec, PlainPathsStayUnquoted) {
    EXPECT_EQ(desktop_exec_argument("/usr/bin/noravel"), "/usr/bin/noravel");
    EXPECT_EQ(desktop_exec_argument("/opt/a b/noravel"), "\"/opt/a b/noravel\"");
    EXPECT_EQ(desktop_exec_argument("/opt/100%/noravel"), "/opt/100%%/noravel");
}

TEST(AutostartExec, EveryPathSurvivesTheDesktopsParsing) {
    TempDir dir;
    const fs::path entry = dir.path() / "autostart" / "com.kelvadro.noravel.desktop";
    const std::vector<std::string> paths = {
        "/usr/bin/noravel",
        "/opt/My Apps/noravel",
        "/home/مستخدم/تطبيقات/noravel",
        "/tmp/quote\"d/noravel",
        "/tmp/single'quote/noravel",
        "/tmp/back\\slash/noravel",
        "/tmp/dollar$HOME/noravel",
        "/tmp/back`tick`/noravel",
        "/tmp/100% sure/noravel",
        "/tmp/semi;colon&amp|pipe/noravel",
        "/tmp/tab\there/noravel",
        "/tmp/new\nline/noravel",
        "/tmp/~tilde/(paren)*?#/noravel",
    };
    for (const auto& p : paths) {
        autostart_enable(entry, p);
        EXPECT_EQ(launched_argv(entry), (std::vector<std::string>{p, "--hidden"})) << p;
    }
}

TEST(Autostart, EnableTwiceLeavesOneEntryAndDisableRemovesIt) {
    TempDir dir;
    const fs::path entry = dir.path() / "autostart" / "com.kelvadro.noravel.desktop";
    EXPECT_FALSE(autostart_is_enabled(entry));

    autostart_enable(entry, "/opt/noravel/bin/noravel");
    autostart_enable(entry, "/opt/noravel/bin/noravel");
    EXPECT_TRUE(autostart_is_enabled(entry));
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(entry.parent_path())) files.push_back(e.path());
    ASSERT_EQ(files, std::vector<fs::path>{entry});
    const std::string text = read_file(entry);
    EXPECT_EQ(count_lines_starting(text, "Exec="), 1);
    EXPECT_EQ(count_lines_starting(text, "[Desktop Entry]"), 1);
    EXPECT_EQ(count_lines_starting(text, "Exec=/opt/noravel/bin/noravel --hidden"), 1);

    autostart_disable(entry);
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_FALSE(autostart_is_enabled(entry));
    EXPECT_NO_THROW(autostart_disable(entry));  // already off
}

TEST(Autostart, EntriesTheDesktopSkipsCountAsOffAndEnableRepairsThem) {
    TempDir dir;
    const fs::path entry = dir.path() / "com.kelvadro.noravel.desktop";
    const std::string exec = "[Desktop Entry]\nType=Application\nName=Noravel\nExec=/x --hidden\n";
    const std::vector<std::pair<std::string, bool>> cases = {
        {exec, true},
        {exec + "Hidden=true\n", false},
        {exec + "Hidden=false\n", true},
        {exec + "X-GNOME-Autostart-enabled=false\n", false},
        {exec + "X-GNOME-Autostart-enabled=true\n", true},
        {"[Desktop Entry]\nType=Application\nName=Noravel\n", false},  // nothing to run
        {"not a key file at all\n\x01", false},
    };
    for (const auto& [text, enabled] : cases) {
        write_file(entry, text);
        EXPECT_EQ(autostart_is_enabled(entry), enabled) << text;
        autostart_enable(entry, "/x");
        EXPECT_TRUE(autostart_is_enabled(entry)) << text;
    }
}

TEST(Autostart, AnUnwritableFolderIsAnError) {
    TempDir dir;
    write_file(dir.path() / "autostart", "a file where the folder should be");
    const fs::path entry = dir.path() / "autostart" / "com.kelvadro.noravel.desktop";
    EXPECT_THROW(autostart_enable(entry, "/x"), std::runtime_error);
    EXPECT_FALSE(autostart_is_enabled(entry));
}

TEST(Autostart, CurrentExecutableIsThisTestBinary) {
    auto exe = current_executable();
    ASSERT_TRUE(exe.has_value());
    EXPECT_TRUE(exe->is_absolute());
    EXPECT_EQ(exe->filename(), "platform_tests");
}
