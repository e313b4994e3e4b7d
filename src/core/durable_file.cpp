#include "core/durable_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <system_error>
#include <utility>

namespace noravel {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(int code, const std::string& what, const fs::path& file) {
    throw std::system_error(code, std::generic_category(), what + " " + file.string());
}

// A name beside `target` that no other writer, in this process or another, picks at once.
fs::path temporary_name(const fs::path& target, unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::string suffix = std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
                               std::to_string((static_cast<unsigned long long>(now) ^ attempt) % 1000000007ULL);
    fs::path temp = target;
    temp.replace_filename("." + target.filename().string() + ".tmp-" + suffix);
    return temp;
}

}  // namespace

void replace_file(const fs::path& target, std::string_view contents, mode_t mode) {
    struct stat existing {};
    const bool replacing = ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);

    fs::path temp;
    int fd = -1;
    // O_EXCL never follows a link planted under the temporary name.
    for (unsigned attempt = 0; fd < 0; ++attempt) {
        temp = temporary_name(target, attempt);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && (errno != EEXIST || attempt >= 100)) fail(errno, "cannot write", target);
    }
    const auto give_up = [&](const char* what) {
        const int code = errno;
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        fail(code, what, target);
    };
    if (replacing && ::fchmod(fd, existing.st_mode & 07777) != 0) give_up("cannot write");
    const char* data = contents.data();
    std::size_t left = contents.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            give_up("cannot write");
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) give_up("cannot flush");
    if (::close(std::exchange(fd, -1)) != 0) give_up("cannot flush");
    if (::rename(temp.c_str(), target.c_str()) != 0) give_up("cannot replace");
    // The rename itself survives a power cut only once the folder is on the disk too.
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace noravel
