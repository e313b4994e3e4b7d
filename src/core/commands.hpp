// The command table the page calls through the bridge.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/app_state.hpp"
#include "core/ports.hpp"

namespace noravel {

// The page's log lines are cut to this many bytes.
inline constexpr std::size_t kMaxLogMessageBytes = 4096;

// Error texts the user may read; the platform supplies them in the interface's language.
struct CommandTexts {
    std::string sound_not_found;  // play_adhan found no file to play
};

struct RecitationDeps;
class JobRunner;

struct CommandContext {
    AppState& state;
    RecitationCancels& cancels;
    WallClock& clock;
    MainWindow& window;
    TrayIcon& tray;
    std::optional<std::filesystem::path> resources;
    CommandTexts texts;
    // Recitation downloads and files; those commands fail while it is unset.
    RecitationDeps* recitations = nullptr;
    // Where downloads run; they fail while it is unset.
    JobRunner* jobs = nullptr;
};

struct CommandOutcome {
    bool ok = true;
    nlohmann::ordered_json value;  // the result when ok (null for commands without one)
    std::string error;             // the error string otherwise
};

// Runs the named command with its JSON argument text. nullopt: no such command.
std::optional<CommandOutcome> dispatch_command(CommandContext& ctx, std::string_view name, std::string_view args_json);

// The page's commands by name; `job`: answered later, from a job on ctx.jobs.
struct CommandInfo {
    std::string name;
    bool job = false;
};
std::vector<CommandInfo> command_list();

// The error for a command name the table does not know (a long name comes back cut).
std::string unknown_command_error(std::string_view name);

// Receives the answer of a command that finishes later; called once, on any thread.
using CommandReply = std::function<void(CommandOutcome)>;

// Commands that answer later, from a worker thread (argument errors are answered at once,
// before this returns). false: no such asynchronous command, `reply` is not called.
bool dispatch_async_command(CommandContext& ctx, std::string_view name, std::string_view args_json, CommandReply reply);

}  // namespace noravel
