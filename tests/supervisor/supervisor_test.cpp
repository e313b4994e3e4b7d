// The supervisor runs a small shell script in place of the app: the script crashes, exits or
// waits as each case needs and records what it was started with.
#include "supervisor/supervisor.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "temp_resources.hpp"

namespace noravel::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Reads the whole file into a string. A file that does not exist yet gives an empty string, which
// wait_for_runs counts as zero starts and the pid loop below reads as 0.
std::string read_all(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// exit_status is the child's exit code, or -1 when the child did not exit normally, for example
// when it was ended by a signal.
struct Outcome {
    int exit_status;
    std::string log;   // the supervisor's lines
    std::string runs;  // one line per start of the app: the marker and the arguments
};

class Supervised : public ::testing::Test {
protected:
    // dir is declared first so it exists before the three paths below are built from its root.
    TempResources dir{};
    fs::path script = dir.root() / "app.sh";
    fs::path runs = dir.root() / "runs";
    fs::path log = dir.root() / "log";

    // `body` runs after the start was recorded; $N is how many starts came before this one.
    void app(const std::string& body) {
        // $N is taken before the echo appends, so the first start sees 0. Each line in runs begins
        // with the value of NORAVEL_SUPERVISED as the supervisor set it, so "1 --other --hidden"
        // means marker 1. With no arguments the line is "1 " with a trailing space.
        std::ofstream(script) << "#!/bin/sh\n"
                              << "N=$(cat '" << runs.string() << "' 2>/dev/null | wc -l)\n"
                              << "echo \"$NORAVEL_SUPERVISED $*\" >> '" << runs.string() << "'\n"
                              << body << "\n";
        // The supervisor execs the script directly, so its shebang is used and it must be
        // executable.
        fs::permissions(script, fs::perms::owner_all);
    }
    SupervisorSetup setup(std::vector<std::string> args) {
        // The log file is opened for each line, so lines already written stay on disk even if the
        // supervisor is killed.
        return SupervisorSetup{script.string(), std::move(args),
                               [this](const std::string& line) { std::ofstream(log, std::ios::app) << line << "\n"; }};
    }
    // In a child process: the supervisor installs process-wide signal handlers.
    pid_t start(const SupervisorSetup& s) {
        // In the child, _exit passes on supervise's result as the exit status and skips the test
        // runner's atexit handlers and stream flushing.
        const pid_t pid = fork();
        if (pid == 0) {
            // The crashes the cases cause leave no core files behind.
            const rlimit no_core{0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            _exit(supervise(s));
        }
        return pid;
    }
    Outcome finish(pid_t pid) {
        int status = 0;
        waitpid(pid, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_all(log), read_all(runs)};
    }
    // Polls runs every 20 ms until it holds at least `count` lines. After 30 s the ASSERT fails,
    // which returns only from this helper.
    void wait_for_runs(std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            const std::string text = read_all(runs);
            if (std::count(text.begin(), text.end(), '\n') >= static_cast<long>(count)) return;
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "waited for " << count << " starts";
            std::this_thread::sleep_for(milliseconds(20));
        }
    }
};

// Trace: start 0 raises SIGSEGV and start 1 raises SIGABRT, each killing the shell itself. Start 2
// exits 0, so there are three starts and two log lines. After the first start, --relaunched is
// dropped and --hidden is appended. The restart delays follow RestartBackoff: 500 ms and then 1000
// ms.
TEST_F(Supervised, ACrashedAppStartsAgainHiddenAndANormalQuitEndsBoth) {
    app("[ \"$N\" -eq 0 ] && kill -SEGV $$\n[ \"$N\" -eq 1 ] && kill -ABRT $$\nexit 0");
    const Outcome run = finish(start(setup({"--relaunched", "--other"})));
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.runs, "1 --relaunched --other\n1 --other --hidden\n1 --other --hidden\n");
    std::istringstream lines(run.log);
    std::string first, second, third;
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_FALSE(std::getline(lines, third)) << run.log;
    EXPECT_NE(first.find("SIGSEGV (Segmentation fault)"), std::string::npos) << first;
    EXPECT_NE(first.find("in 0.5 s"), std::string::npos) << first;
    EXPECT_NE(second.find("SIGABRT (Aborted)"), std::string::npos) << second;
    EXPECT_NE(second.find("in 1.0 s"), std::string::npos) << second;
}

TEST_F(Supervised, AnExitStatusEndsTheSupervisorWithItAndNothingRestarts) {
    // Removing runs resets $N and the expected lines for each code.
    for (int code : {1, 3}) {
        fs::remove(runs);
        app("exit " + std::to_string(code));
        const Outcome run = finish(start(setup({})));
        EXPECT_EQ(run.exit_status, code);
        EXPECT_EQ(run.runs, "1 \n");
        EXPECT_EQ(run.log, "");
    }
}

TEST_F(Supervised, AStopSignalReachesTheAppAndNothingRestarts) {
    for (int stop : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(stop);
        fs::remove(runs);
        // The app quits normally on the signal it is passed, as the real one does.
        app("trap 'echo stopped >> \"" + runs.string() + "\"; exit 0' TERM INT\nwhile :; do sleep 0.05; done");
        const pid_t supervisor = start(setup({}));
        wait_for_runs(1);
        kill(supervisor, stop);
        const Outcome run = finish(supervisor);
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.runs, "1 \nstopped\n");
        EXPECT_EQ(run.log, "");
    }
}

TEST_F(Supervised, AKilledSupervisorTakesTheAppWithIt) {
    // The app records its own pid. Since the supervisor execs the script, $$ is the app process.
    app("echo $$ > '" + (dir.root() / "pid").string() + "'\nwhile :; do sleep 0.05; done");
    const pid_t supervisor = start(setup({}));
    wait_for_runs(1);
    // SIGKILL cannot be caught, so the supervisor gets no chance to signal the app itself.
    kill(supervisor, SIGKILL);
    finish(supervisor);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    pid_t app_pid = 0;
    // atoi gives 0 while the pid file is missing or still empty, so the loop keeps waiting.
    while (!(app_pid = std::atoi(read_all(dir.root() / "pid").c_str()))) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no app pid";
        std::this_thread::sleep_for(milliseconds(20));
    }
    // kill with signal 0 only checks that the pid exists. The loop ends once it fails.
    while (kill(app_pid, 0) == 0) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the app outlived its supervisor";
        std::this_thread::sleep_for(milliseconds(20));
    }
}

// Trace: a crash after a short run doubles the delay from 500 ms. 32000 would double to 64000, but
// it is capped at 60000. A crash after a run of kHealthyRun resets the delay to 500, so the next
// short run gives 1000.
TEST(RestartBackoff, DoublesWhileTheAppKeepsCrashingSoonAndResetsAfterAHealthyRun) {
    RestartBackoff backoff;
    const milliseconds soon{2'000}, healthy = RestartBackoff::kHealthyRun;
    std::vector<long> delays;
    for (int i = 0; i < 10; ++i) delays.push_back(backoff.after_crash(soon).count());
    EXPECT_EQ(delays, (std::vector<long>{500, 1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000}));
    EXPECT_EQ(backoff.after_crash(healthy).count(), 500);
    EXPECT_EQ(backoff.after_crash(soon).count(), 1000);
    // The first crash of a run is restarted at once however short the run was.
    EXPECT_EQ(RestartBackoff().after_crash(milliseconds{10}).count(), 500);
}

TEST(Supervisor, WhichLaunchesRunUnderIt) {
    // Each case gives the arguments, the marker environment value (nullptr when unset), the
    // override value, and whether that launch should be supervised.
    struct Case {
        std::vector<std::string> args;
        const char* marker;
        const char* override;
        bool supervised;
    };
    for (const Case& c : std::vector<Case>{
             {{}, nullptr, nullptr, true},
             {{"--hidden"}, nullptr, nullptr, true},
             {{"--relaunched"}, "", nullptr, true},
             {{"--hidden"}, "1", nullptr, false},
             {{"--automation"}, nullptr, nullptr, false},
             {{"--automation"}, nullptr, "1", true},
             {{"--version"}, nullptr, nullptr, false},
             {{"--help"}, nullptr, nullptr, false},
             {{"--help-all"}, nullptr, nullptr, false},
             {{"--hidden=1"}, nullptr, nullptr, true},
             {{"--install-desktop-entry"}, nullptr, nullptr, false},
             {{"--uninstall-desktop-entry"}, nullptr, nullptr, false},
         }) {
        EXPECT_EQ(launch_wants_supervisor(c.args, c.marker, c.override), c.supervised)
            << (c.args.empty() ? "" : c.args[0]) << " marker " << (c.marker ? c.marker : "none");
    }
    // --relaunched is dropped and --hidden is moved to the end: {"--relaunched", "--hidden", "x"}
    // gives {"x", "--hidden"}.
    EXPECT_EQ(restart_arguments({"--relaunched", "--hidden", "x"}), (std::vector<std::string>{"x", "--hidden"}));
    EXPECT_EQ(describe_signal(SIGSEGV), "SIGSEGV (Segmentation fault)");
}

}  // namespace
}  // namespace noravel::test
