#include "platform/sandbox_probe.hpp"

#include <glib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>

namespace noravel {

namespace {

std::string read_all(int fd) {
    std::string text;
    std::array<char, 512> buffer{};
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n <= 0) break;
        text.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return text;
}

std::string first_line(std::string text) {
    if (const auto end = text.find('\n'); end != std::string::npos) text.resize(end);
    return text;
}

}  // namespace

SandboxProbe probe_web_sandbox(const std::string& bwrap, std::chrono::milliseconds limit) {
    if (::access(bwrap.c_str(), X_OK) != 0) return {false, bwrap + " is missing"};
    // The namespaces WebKit's launcher asks of bubblewrap for a web process (seen in
    // /proc/PID/ns of a sandboxed one: its own pid, network and host-name namespaces).
    const char* argv[] = {bwrap.c_str(),
                          "--unshare-user-try",
                          "--unshare-pid",
                          "--unshare-uts",
                          "--unshare-net",
                          "--unshare-cgroup-try",
                          "--die-with-parent",
                          "--ro-bind",
                          "/",
                          "/",
                          "--proc",
                          "/proc",
                          "--dev",
                          "/dev",
                          "true",
                          nullptr};
    GPid pid = 0;
    int err_fd = -1;
    g_autoptr(GError) error = nullptr;
    if (!g_spawn_async_with_pipes(nullptr, const_cast<char**>(argv), nullptr,
                                  static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL),
                                  nullptr, nullptr, &pid, nullptr, nullptr, &err_fd, &error)) {
        return {false, std::string("cannot run ") + bwrap + ": " + (error ? error->message : "unknown error")};
    }
    const gint64 deadline = g_get_monotonic_time() + std::chrono::microseconds(limit).count();
    int status = 0;
    pid_t done = 0;
    while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && g_get_monotonic_time() < deadline) g_usleep(5000);
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ::close(err_fd);
        return {false, bwrap + " did not finish within " + std::to_string(limit.count()) + " ms"};
    }
    const std::string said = first_line(read_all(err_fd));
    ::close(err_fd);
    if (done < 0) return {false, std::string("cannot wait for ") + bwrap};
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {true, {}};
    return {false, said.empty() ? bwrap + " failed" : said};
}

}  // namespace noravel
