// The command table the page calls through the bridge.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/app_state.hpp"
#include "core/ports.hpp"

namespace noravel {

inline constexpr const char* kSoundNotFound = "لم يتم العثور على ملف الصوت";
// The page's log lines are cut to this many bytes.
inline constexpr std::size_t kMaxLogMessageBytes = 4096;

struct CommandContext {
    AppState& state;
    RecitationCancels& cancels;
    WallClock& clock;
    MainWindow& window;
    TrayIcon& tray;
    std::optional<std::filesystem::path> resources;
};

struct CommandOutcome {
    bool ok = true;
    nlohmann::ordered_json value;  // the result when ok (null for commands without one)
    std::string error;             // the error string otherwise
};

// Runs the named command with its JSON argument text. nullopt: no such command.
std::optional<CommandOutcome> dispatch_command(CommandContext& ctx, std::string_view name, std::string_view args_json);

}  // namespace noravel
