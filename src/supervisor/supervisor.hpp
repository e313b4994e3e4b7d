// The `noravel` command's outer process: it runs the app as a child and, when the app dies of
// a signal (a crash), starts it again hidden, so one crash does not silence the day's adhans.
// A normal quit (or any plain exit status) ends the supervisor with the app's status. It uses
// no toolkit: it must keep working whatever broke the app.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace noravel {

// The delay before each restart: short for a crash after a healthy run, doubling while the
// app keeps dying soon after it starts, up to a ceiling.
class RestartBackoff {
public:
    using Duration = std::chrono::milliseconds;
    static constexpr Duration kFirst{500};
    static constexpr Duration kMax{60'000};
    // A run at least this long counts as healthy and resets the delay.
    static constexpr Duration kHealthyRun{60'000};

    // The wait before starting again after a run of `run_length` that ended in a crash.
    Duration after_crash(Duration run_length);

private:
    Duration last_{0};
};

struct SupervisorSetup {
    std::string program;                          // the executable to run (this one)
    std::vector<std::string> args;                // its arguments, program name excluded
    std::function<void(const std::string&)> log;  // one line per restart
    // Set in the child's environment so that it runs the app instead of another supervisor.
    std::string child_marker = "NORAVEL_SUPERVISED";
};

// Runs the app until it ends without crashing, or until this process is asked to stop
// (SIGTERM, SIGINT, SIGHUP are passed on to the app, which then ends normally). Returns the
// exit status for this process.
int supervise(const SupervisorSetup& setup);

// The arguments of a restart: the same, without the relaunch flag and with "--hidden".
std::vector<std::string> restart_arguments(const std::vector<std::string>& args);

// "SIGSEGV (Segmentation fault)".
std::string describe_signal(int signal_number);

// Whether this launch runs under a supervisor: not for the driver's automation launches, the
// informational options, or the supervised child itself.
bool launch_wants_supervisor(const std::vector<std::string>& args, const char* child_marker_value,
                             const char* automation_override);

}  // namespace noravel
