#include "core/fired_ledger.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "core/schedule_rules.hpp"

namespace noravel {

namespace fs = std::filesystem;

namespace {

bool recent(std::int64_t trigger_at, std::int64_t now) { return trigger_at > now - kMissedAlarmLimitMs; }

[[noreturn]] void fail(const std::string& what, const fs::path& file) {
    throw std::runtime_error(what + " " + file.string() + ": " + std::strerror(errno));
}

}  // namespace

std::unordered_set<std::int64_t> load_fired_ledger(const fs::path& file, std::int64_t now) {
    std::unordered_set<std::int64_t> ids;
    std::ifstream in(file, std::ios::binary);
    if (!in) return ids;
    const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (!doc.is_array()) return ids;
    for (const auto& entry : doc) {
        if (!entry.is_object()) continue;
        const auto id = entry.find("id");
        const auto at = entry.find("triggerAt");
        if (id == entry.end() || at == entry.end() || !id->is_number_integer() || !at->is_number_integer()) continue;
        if (recent(at->get<std::int64_t>(), now)) ids.insert(id->get<std::int64_t>());
    }
    return ids;
}

void save_fired_ledger(const fs::path& file, const AlarmSchedule& schedule, std::int64_t now) {
    nlohmann::json doc = nlohmann::json::array();
    for (const Alarm& a : schedule.alarms)
        if (schedule.fired_ids.count(a.id) != 0 && recent(a.trigger_at, now))
            doc.push_back({{"id", a.id}, {"triggerAt", a.trigger_at}});
    const std::string text = doc.dump() + "\n";

    fs::path temp = file;
    temp += ".tmp-" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) fail("cannot write", temp);
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int saved = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            errno = saved;
            fail("cannot write", temp);
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    const bool synced = ::fsync(fd) == 0;
    const int sync_errno = errno;
    if (::close(fd) != 0 || !synced) {
        const int saved = synced ? errno : sync_errno;
        ::unlink(temp.c_str());
        errno = saved;
        fail("cannot flush", temp);
    }
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        const int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
        fail("cannot replace", file);
    }
}

}  // namespace noravel
