#include "platform/desktop_entry.hpp"

#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "core/install_tree.hpp"
#include "platform/app_config.hpp"
#include "platform/app_paths.hpp"
#include "platform/autostart.hpp"

namespace noravel {

namespace fs = std::filesystem;

namespace {

const std::string kEntryFile = std::string(kAppId) + ".desktop";
const std::string kIconStem = kAppId;

void write_file(const fs::path& path, const std::string& text) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) throw std::runtime_error("cannot create " + path.parent_path().string() + ": " + ec.message());
    g_autoptr(GError) error = nullptr;
    if (!g_file_set_contents(path.c_str(), text.data(), static_cast<gssize>(text.size()), &error))
        throw std::runtime_error(error->message);
}

// Every hicolor/<size>/apps/<app id>.* under `icons`, as paths relative to it.
std::vector<fs::path> our_icons(const fs::path& icons) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (auto size = fs::directory_iterator(icons / "hicolor", ec); !ec && size != fs::directory_iterator();
         size.increment(ec)) {
        std::error_code inner;
        for (const auto& file : fs::directory_iterator(size->path() / "apps", inner)) {
            if (file.path().stem() == kIconStem) found.push_back(fs::relative(file.path(), icons));
        }
    }
    return found;
}

std::optional<fs::path> data_home() {
    if (const char* value = std::getenv("XDG_DATA_HOME"); value && *value == '/') return fs::path(value);
    if (const char* home = std::getenv("HOME"); home && *home == '/') return fs::path(home) / ".local/share";
    return std::nullopt;
}

}  // namespace

std::string application_entry_text(const fs::path& program) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Noravel\n"
           "Name[ar]=نورافل\n"
           "GenericName=Prayer Times\n"
           "GenericName[ar]=مواقيت الصلاة\n"
           "Comment=Prayer times and the adhan for the desktop\n"
           "Comment[ar]=نورافل — مواقيت الصلاة والأذان لسطح المكتب\n"
           "Exec=" +
           desktop_exec_argument(program.string()) +
           "\n"
           "Icon=" +
           kIconStem +
           "\n"
           "Terminal=false\n"
           "StartupNotify=true\n"
           "StartupWMClass=" +
           kAppId +
           "\n"
           "Categories=Utility;Clock;\n"
           "Keywords=prayer;adhan;azan;salah;quran;\n"
           "Keywords[ar]=صلاة;أذان;مواقيت;قرآن;أذكار;\n";
}

void install_desktop_entry(const fs::path& data_home, const fs::path& share, const fs::path& program) {
    const auto icons = our_icons(share / "icons");
    if (icons.empty()) throw std::runtime_error("no icons in " + (share / "icons").string());
    for (const auto& icon : icons) {
        std::error_code ec;
        fs::create_directories((data_home / "icons" / icon).parent_path(), ec);
        fs::copy_file(share / "icons" / icon, data_home / "icons" / icon, fs::copy_options::overwrite_existing, ec);
        if (ec) throw std::runtime_error("cannot copy " + icon.string() + ": " + ec.message());
    }
    // The entry last: a menu never shows it without its icon.
    write_file(data_home / "applications" / kEntryFile, application_entry_text(program));
}

void uninstall_desktop_entry(const fs::path& data_home) {
    std::error_code ec;
    fs::remove(data_home / "applications" / kEntryFile, ec);
    if (ec) throw std::runtime_error(ec.message());
    for (const auto& icon : our_icons(data_home / "icons")) {
        fs::remove(data_home / "icons" / icon, ec);
        if (ec) throw std::runtime_error(ec.message());
    }
}

int run_desktop_entry_option(std::string_view option) {
    try {
        const auto home = data_home();
        if (!home) throw std::runtime_error("no data folder (HOME is not set)");
        if (option == "--uninstall-desktop-entry") {
            uninstall_desktop_entry(*home);
            return 0;
        }
        const auto exe = current_executable();
        if (!exe) throw std::runtime_error("cannot find this executable");
        install_desktop_entry(*home, exe->parent_path().parent_path() / "share", launcher_program(*exe));
        std::printf("%s\n", (*home / "applications" / kEntryFile).c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "noravel: %s\n", e.what());
        return 1;
    }
}

}  // namespace noravel
