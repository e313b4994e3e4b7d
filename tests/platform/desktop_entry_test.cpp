// The per-user install's applications-menu entry: written with an absolute Exec that the
// desktop can run, the icons beside it in the user's data folder, and both removed again.
#include "platform/desktop_entry.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace fs = std::filesystem;
using namespace noravel;

namespace {

class Folders : public ::testing::Test {
protected:
    fs::path root;
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "noravel-entry-XXXXXX").string();
        root = g_mkdtemp(pattern.data());
        for (const char* size : {"48x48", "256x256"}) {
            fs::create_directories(root / "share/icons/hicolor" / size / "apps");
            std::ofstream(root / "share/icons/hicolor" / size / "apps/com.kelvadro.noravel.png") << size;
        }
        // Someone else's icon in the user's folder stays.
        fs::create_directories(root / "home/icons/hicolor/48x48/apps");
        std::ofstream(root / "home/icons/hicolor/48x48/apps/other.png") << "other";
    }
    void TearDown() override { fs::remove_all(root); }

    std::set<std::string> files_under(const fs::path& folder) {
        std::set<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(folder)) {
            if (e.is_regular_file()) names.insert(fs::relative(e.path(), folder).string());
        }
        return names;
    }
};

TEST_F(Folders, InstallWritesARunnableEntryAndTheIconsAndUninstallRemovesOnlyThem) {
    const fs::path program = root / "my apps" / "current" / "bin" / "noravel";
    install_desktop_entry(root / "home", root / "share", program);
    EXPECT_EQ(files_under(root / "home"),
              (std::set<std::string>{
                  "applications/com.kelvadro.noravel.desktop", "icons/hicolor/256x256/apps/com.kelvadro.noravel.png",
                  "icons/hicolor/48x48/apps/com.kelvadro.noravel.png", "icons/hicolor/48x48/apps/other.png"}));
    // The desktop's own parser reads back the absolute program, the space in its path intact.
    g_autoptr(GKeyFile) entry = g_key_file_new();
    ASSERT_TRUE(g_key_file_load_from_file(entry, (root / "home/applications/com.kelvadro.noravel.desktop").c_str(),
                                          G_KEY_FILE_NONE, nullptr));
    g_autofree char* exec = g_key_file_get_string(entry, "Desktop Entry", "Exec", nullptr);
    gint argc = 0;
    g_auto(GStrv) argv = nullptr;
    ASSERT_TRUE(g_shell_parse_argv(exec, &argc, &argv, nullptr)) << exec;
    ASSERT_EQ(argc, 1);
    EXPECT_EQ(fs::path(argv[0]), program);
    g_autofree char* icon = g_key_file_get_string(entry, "Desktop Entry", "Icon", nullptr);
    EXPECT_STREQ(icon, "com.kelvadro.noravel");

    uninstall_desktop_entry(root / "home");
    EXPECT_EQ(files_under(root / "home"), (std::set<std::string>{"icons/hicolor/48x48/apps/other.png"}));
    // A second removal finds nothing to do.
    EXPECT_NO_THROW(uninstall_desktop_entry(root / "home"));
}

TEST_F(Folders, AnInstallWithoutIconsWritesNothing) {
    fs::remove_all(root / "share/icons");
    EXPECT_THROW(install_desktop_entry(root / "home", root / "share", "/x/bin/noravel"), std::runtime_error);
    EXPECT_FALSE(fs::exists(root / "home/applications"));
}

}  // namespace
