// The command decoder under arbitrary input. The first byte picks a command (or, past the
// table, makes the whole rest the command name); the rest is the argument text. Checked on
// every input: nothing crashes or leaks, an error text stays short whatever the input's
// size, a refused set_schedule leaves the schedule as it was, and a stored schedule never
// holds one id twice.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/commands.hpp"
#include "core/log.hpp"
#include "core/strict_json.hpp"

namespace {

using namespace noravel;

struct Quiet final : EventEmitter, MainWindow, TrayIcon, WallClock {
    void emit(const std::string&, const nlohmann::ordered_json&) override {}
    void show() override {}
    void set_keep_above(bool) override {}
    void set_tooltip(TooltipPlan) override {}
    void set_recitation(std::string) override {}
    std::int64_t now_ms() override { return 1'700'000'000'000; }
};

constexpr std::string_view kCommands[] = {
    "set_schedule",
    "next_alarm",
    "set_preferences",
    "play_adhan",
    "stop_adhan",
    "is_adhan_playing",
    "release_always_on_top",
    "set_tray_tooltip",
    "cancel_recitation_download",
    "log_message",
    "delete_recitation_files",
    "recitation_paths",
    "download_recitation",
};

// An error quotes at most kMaxEchoBytes of any one input piece; the fixed words around it
// and a parser's position text stay well under this.
constexpr std::size_t kMaxErrorBytes = 1024;

void check_error(const CommandOutcome& outcome) {
    if (!outcome.ok && outcome.error.size() > kMaxErrorBytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    set_log_sink([](LogLevel, std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static Quiet ports;
    // The receiver goes at once: sounds sent to the audio thread are dropped.
    AppState state(make_audio_channel().first);
    RecitationCancels cancels;
    CommandContext ctx{state, cancels, ports, ports, ports, std::nullopt, CommandTexts{"no sound"}};

    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t pick = data[0];
    if (pick >= std::size(kCommands)) {
        if (dispatch_command(ctx, rest, "{}")) return 0;
        if (unknown_command_error(rest).size() > kMaxErrorBytes) std::abort();
        return 0;
    }
    const std::string_view name = kCommands[pick];
    if (name == "download_recitation") {
        // Without recitation files every call is answered at once, on this thread.
        bool answered = false;
        const bool known = dispatch_async_command(ctx, name, rest, [&](CommandOutcome outcome) {
            answered = true;
            check_error(outcome);
            if (outcome.ok) std::abort();
        });
        if (!known || !answered) std::abort();
        return 0;
    }

    const std::vector<Alarm> before = {Alarm{1, 1'700'000'060'000, "adhan", {}, "t", "b", {}, {}}};
    state.schedule->with([&](AlarmSchedule& s) { s.alarms = before; });
    const auto outcome = dispatch_command(ctx, name, rest);
    if (!outcome) std::abort();
    check_error(*outcome);
    const auto after = state.schedule->get().alarms;
    if (name == "set_schedule") {
        if (!outcome->ok && after != before) std::abort();
        std::set<std::int64_t> ids;
        for (const Alarm& a : after)
            if (!ids.insert(a.id).second) std::abort();
    }
    return 0;
}
