#include "supervisor/supervisor.hpp"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

namespace noravel {

namespace {

volatile sig_atomic_t g_stop_signal = 0;
volatile pid_t g_child = 0;

void on_stop_signal(int signal_number) {
    g_stop_signal = signal_number;
    // Passed on: the app ends as it does on its own quit.
    const pid_t child = g_child;
    if (child > 0) kill(child, signal_number == SIGHUP ? SIGTERM : signal_number);
}

void install_stop_handlers() {
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal_number, &action, nullptr);
}

// fork + exec rather than posix_spawn: the child must die with the supervisor (a killed
// supervisor must not leave an app that nobody restarts beside a second one started later).
pid_t start_child(const SupervisorSetup& setup, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(setup.program.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) return pid;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal_number, &action, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(0);
    setenv(setup.child_marker.c_str(), "1", 1);
    execv(setup.program.c_str(), argv.data());
    std::fprintf(stderr, "noravel: cannot start %s: %s\n", setup.program.c_str(), std::strerror(errno));
    _exit(127);
}

int wait_child(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return W_EXITCODE(1, 0);
    }
    return status;
}

// Sleeps `delay`, cut short by a stop signal.
void pause_for(std::chrono::milliseconds delay) {
    const auto until = std::chrono::steady_clock::now() + delay;
    while (!g_stop_signal && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(
            std::min(std::chrono::milliseconds(50),
                     std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now())));
    }
}

std::string seconds_text(std::chrono::milliseconds delay) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(delay.count()) / 1000.0);
    return text;
}

}  // namespace

RestartBackoff::Duration RestartBackoff::after_crash(Duration run_length) {
    if (run_length >= kHealthyRun || last_ == Duration{0}) {
        last_ = kFirst;
    } else {
        last_ = std::min(last_ * 2, kMax);
    }
    return last_;
}

std::vector<std::string> restart_arguments(const std::vector<std::string>& args) {
    std::vector<std::string> out;
    for (const auto& arg : args) {
        if (arg != "--relaunched" && arg != "--hidden") out.push_back(arg);
    }
    out.push_back("--hidden");
    return out;
}

std::string describe_signal(int signal_number) {
    const char* abbreviation = sigabbrev_np(signal_number);
    const char* text = strsignal(signal_number);
    std::string out = abbreviation ? std::string("SIG") + abbreviation : "signal " + std::to_string(signal_number);
    if (text) out += std::string(" (") + text + ")";
    return out;
}

bool launch_wants_supervisor(const std::vector<std::string>& args, const char* child_marker_value,
                             const char* automation_override) {
    if (child_marker_value && std::string_view(child_marker_value) == "1") return false;
    const bool override = automation_override && std::string_view(automation_override) == "1";
    for (const auto& arg : args) {
        if (arg == "--automation" && !override) return false;
        if (arg == "--version" || arg == "-h" || arg == "-?" || arg.starts_with("--help") ||
            arg == "--install-desktop-entry" || arg == "--uninstall-desktop-entry") {
            return false;
        }
    }
    return true;
}

int supervise(const SupervisorSetup& setup) {
    // Told apart from the app in process lists (both run this executable).
    prctl(PR_SET_NAME, "nrv-supervisor");
    install_stop_handlers();
    RestartBackoff backoff;
    std::vector<std::string> args = setup.args;
    for (;;) {
        const auto started = std::chrono::steady_clock::now();
        const pid_t child = start_child(setup, args);
        if (child < 0) {
            setup.log(std::string("noravel: cannot start the app: ") + std::strerror(errno));
            return 1;
        }
        g_child = child;
        // A stop that came before the child existed still reaches it.
        if (g_stop_signal) kill(child, SIGTERM);
        const int status = wait_child(child);
        g_child = 0;
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        const int signal_number = WTERMSIG(status);
        if (g_stop_signal) return 128 + signal_number;
        const auto ran =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        const auto delay = backoff.after_crash(ran);
        setup.log("noravel: the app was ended by " + describe_signal(signal_number) +
                  (WCOREDUMP(status) ? ", core dumped" : "") + "; starting it again, hidden, in " +
                  seconds_text(delay));
        pause_for(delay);
        if (g_stop_signal) return 128 + g_stop_signal;
        args = restart_arguments(setup.args);
    }
}

}  // namespace noravel
