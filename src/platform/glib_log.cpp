#include "platform/glib_log.hpp"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include "core/log.hpp"

namespace noravel {

namespace {

void glib_sink(LogLevel level, std::string_view message) {
    // MESSAGE must be valid UTF-8 for the journal; a page's text is repaired, not dropped.
    g_autofree gchar* text = g_utf8_make_valid(message.data(), static_cast<gssize>(message.size()));
    g_log_structured(log_domain(current_log_area()),
                     level == LogLevel::warning ? G_LOG_LEVEL_WARNING : G_LOG_LEVEL_DEBUG, "MESSAGE", "%s", text);
}

struct LogFile {
    std::mutex mutex;
    int fd = -1;
};

LogFile& log_file() {
    static LogFile file;  // lives until exit, like the writer that uses it
    return file;
}

const char* field_text(const GLogField* fields, gsize count, const char* key) {
    for (gsize i = 0; i < count; ++i) {
        if (std::strcmp(fields[i].key, key) == 0 && fields[i].length < 0)
            return static_cast<const char*>(fields[i].value);
    }
    return nullptr;
}

// The desktop's own writer, and a copy in the file of what it shows.
GLogWriterOutput write_to_file_too(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
    const char* domain = field_text(fields, count, "GLIB_DOMAIN");
    if (!g_log_writer_default_would_drop(level, domain)) {
        g_autofree gchar* line = g_log_writer_format_fields(level, fields, count, FALSE);
        g_autoptr(GDateTime) now = g_date_time_new_now_utc();
        g_autofree gchar* stamp = g_date_time_format(now, "%Y-%m-%dT%H:%M:%S.%fZ");
        g_autofree gchar* text = g_strdup_printf("%s %s\n", stamp ? stamp : "", line ? line : "");
        LogFile& file = log_file();
        std::lock_guard lock(file.mutex);
        // A full disk only loses the copy; the desktop log still has the line.
        if (file.fd >= 0) (void)!::write(file.fd, text, std::strlen(text));
    }
    return g_log_writer_default(level, fields, count, nullptr);
}

}  // namespace

void install_glib_log_sink() { set_log_sink(glib_sink); }

bool open_log_file(const std::string& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) {
        error = path + ": " + g_strerror(errno);
        return false;
    }
    LogFile& file = log_file();
    {
        std::lock_guard lock(file.mutex);
        if (file.fd >= 0) ::close(file.fd);
        file.fd = fd;
    }
    static std::once_flag writer_set;
    std::call_once(writer_set, [] { g_log_set_writer_func(write_to_file_too, nullptr, nullptr); });
    return true;
}

}  // namespace noravel
