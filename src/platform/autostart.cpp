#include "platform/autostart.hpp"

#include <glib.h>

#include "core/install_tree.hpp"
#include "platform/app_paths.hpp"
#include "platform/shell_services.hpp"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace noravel {
namespace {

constexpr const char* kEntryName = "com.kelvadro.noravel.desktop";
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";

std::optional<std::filesystem::path> absolute_env(const char* name) {
    const char* v = std::getenv(name);
    if (v == nullptr || *v == '\0') return std::nullopt;
    std::filesystem::path p(v);
    if (!p.is_absolute()) return std::nullopt;
    return p;
}

bool key_is(GKeyFile* kf, const char* key, bool value) {
    g_autoptr(GError) err = nullptr;
    gboolean v = g_key_file_get_boolean(kf, G_KEY_FILE_DESKTOP_GROUP, key, &err);
    if (err != nullptr) return false;
    return static_cast<bool>(v) == value;
}

}  // namespace

std::optional<std::filesystem::path> autostart_entry_path() {
    std::optional<std::filesystem::path> config = absolute_env("XDG_CONFIG_HOME");
    if (!config) {
        auto home = absolute_env("HOME");
        if (!home) return std::nullopt;
        config = *home / ".config";
    }
    return *config / "autostart" / kEntryName;
}

std::string desktop_exec_argument(std::string_view arg) {
    bool quote = arg.empty() || arg.find_first_of(kReserved) != std::string_view::npos;
    // First the quoting rule (inside double quotes: backslash before " ` $ \), then the
    // string-value rule doubles every backslash; '%' is doubled so it is no field code.
    std::string quoted;
    for (char c : arg) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) quoted += '\\';
        quoted += c;
    }
    std::string out;
    if (quote) out += '"';
    for (char c : quoted) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '%':
                out += "%%";
                break;
            default:
                out += c;
        }
    }
    if (quote) out += '"';
    return out;
}

std::string autostart_entry_text(const std::filesystem::path& executable) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Noravel\n"
           "Name[ar]=نورافل\n"
           "Comment=Prayer times and the adhan for the desktop\n"
           "Comment[ar]=نورافل — مواقيت الصلاة والأذان لسطح المكتب\n"
           "Exec=" +
           desktop_exec_argument(executable.string()) +
           " --hidden\n"
           "Icon=com.kelvadro.noravel\n"
           "Terminal=false\n"
           "NoDisplay=true\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool autostart_is_enabled(const std::filesystem::path& entry) {
    g_autoptr(GKeyFile) kf = g_key_file_new();
    if (!g_key_file_load_from_file(kf, entry.c_str(), G_KEY_FILE_NONE, nullptr)) return false;
    if (!g_key_file_has_key(kf, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr)) return false;
    return !key_is(kf, G_KEY_FILE_DESKTOP_KEY_HIDDEN, true) && !key_is(kf, "X-GNOME-Autostart-enabled", false);
}

void autostart_enable(const std::filesystem::path& entry, const std::filesystem::path& executable) {
    std::error_code ec;
    std::filesystem::create_directories(entry.parent_path(), ec);
    if (ec) throw std::runtime_error(ec.message());
    const std::string text = autostart_entry_text(executable);
    g_autoptr(GError) err = nullptr;
    // Written to a temporary file and renamed, so the session never reads half an entry.
    if (!g_file_set_contents(entry.c_str(), text.data(), static_cast<gssize>(text.size()), &err))
        throw std::runtime_error(err->message);
}

void autostart_disable(const std::filesystem::path& entry) {
    std::error_code ec;
    std::filesystem::remove(entry, ec);
    if (ec) throw std::runtime_error(ec.message());
}

namespace {

std::filesystem::path entry_or_throw() {
    auto entry = autostart_entry_path();
    if (!entry) throw std::runtime_error("no configuration folder (HOME is not set)");
    return *entry;
}

}  // namespace

void register_autostart_services(ShellServices& services) {
    services.add("autostart:is_enabled", ServiceKind::immediate, {},
                 [](const StrictArgs&, ShellReply reply) { reply.resolve(autostart_is_enabled(entry_or_throw())); });
    // Tells "no entry" (a first start) from an entry the desktop disabled.
    services.add("autostart:has_entry", ServiceKind::immediate, {}, [](const StrictArgs&, ShellReply reply) {
        std::error_code ec;
        reply.resolve(std::filesystem::exists(entry_or_throw(), ec));
    });
    services.add("autostart:enable", ServiceKind::immediate, {}, [](const StrictArgs&, ShellReply reply) {
        auto exe = current_executable();
        if (!exe) throw std::runtime_error("cannot find this executable");
        // ROOT/current/bin/noravel in a per-user install: a login after an update starts the new release.
        autostart_enable(entry_or_throw(), launcher_program(*exe));
        reply.resolve(nullptr);
    });
    services.add("autostart:disable", ServiceKind::immediate, {}, [](const StrictArgs&, ShellReply reply) {
        autostart_disable(entry_or_throw());
        reply.resolve(nullptr);
    });
}

}  // namespace noravel
