#include "core/commands.hpp"

#include <functional>
#include <map>
#include <unordered_set>

#include "core/best_effort.hpp"
#include "core/job_runner.hpp"
#include "core/log.hpp"
#include "core/recitation_commands.hpp"
#include "core/schedule_rules.hpp"
#include "core/sounds.hpp"
#include "core/strict_json.hpp"

namespace noravel {

namespace {

using nlohmann::ordered_json;
using Handler = std::function<CommandOutcome(CommandContext&, const StrictArgs&)>;

CommandOutcome done(ordered_json value = nullptr) { return CommandOutcome{true, std::move(value), {}}; }
CommandOutcome failed(std::string error) { return CommandOutcome{false, nullptr, std::move(error)}; }

// The scheduler marks alarms by id: of two alarms with one id, the later would never fire.
std::vector<Alarm> decode_schedule(const nlohmann::json& value) {
    std::vector<Alarm> alarms = decode_alarms(value);
    std::unordered_set<std::int64_t> ids;
    ids.reserve(alarms.size());
    for (const Alarm& a : alarms)
        if (!ids.insert(a.id).second) throw DecodeError("duplicate alarm id `" + std::to_string(a.id) + "`");
    return alarms;
}

CommandOutcome set_schedule(CommandContext& ctx, const StrictArgs& args) {
    std::vector<Alarm> alarms = args.required("alarms", decode_schedule);
    const std::int64_t now = ctx.clock.now_ms();
    const std::size_t kept = ctx.state.schedule->with(
        [&](AlarmSchedule& schedule) { return replace_schedule(schedule, std::move(alarms), now); });
    // The scheduler may be asleep past the earliest new alarm.
    ctx.state.scheduler_wake->notify();
    return done(kept);
}

CommandOutcome next_alarm_command(CommandContext& ctx, const StrictArgs&) {
    const std::int64_t now = ctx.clock.now_ms();
    const std::optional<Alarm> next =
        ctx.state.schedule->with([&](AlarmSchedule& schedule) { return next_alarm(schedule, now); });
    return done(next ? encode_alarm(*next) : ordered_json(nullptr));
}

CommandOutcome set_preferences(CommandContext& ctx, const StrictArgs& args) {
    ctx.state.preferences.set(args.required("prefs", decode_preferences));
    return done();
}

// "bundled:<id>" or a file's path; no path on this system is longer.
constexpr std::size_t kMaxSoundBytes = 4096;

CommandOutcome play_adhan(CommandContext& ctx, const StrictArgs& args) {
    const std::optional<std::string> sound =
        args.optional("sound", [](const nlohmann::json& v) { return decode_short_string(v, kMaxSoundBytes); });
    std::optional<Play> play = adhan_play(ctx.resources, sound, ctx.state.preferences.get().volume);
    if (!play) return failed(ctx.texts.sound_not_found);
    ctx.state.audio_tx.send(std::move(*play));
    return done();
}

CommandOutcome stop_adhan(CommandContext& ctx, const StrictArgs&) {
    ctx.state.audio_tx.send(Stop{});
    return done();
}

CommandOutcome is_adhan_playing(CommandContext& ctx, const StrictArgs&) {
    return done(ctx.state.adhan_playing->load());
}

CommandOutcome release_always_on_top(CommandContext& ctx, const StrictArgs&) {
    ignoring_failure("releasing keep-above", [&] { ctx.window.set_keep_above(false); });
    return done();
}

CommandOutcome set_tray_tooltip(CommandContext& ctx, const StrictArgs& args) {
    std::string text = args.required("text", decode_tooltip_text);
    std::vector<TooltipStep> upcoming =
        args.optional("upcoming", decode_tooltip_steps).value_or(std::vector<TooltipStep>{});
    ignoring_failure("tray tooltip", [&] { ctx.tray.set_tooltip(TooltipPlan(std::move(text), std::move(upcoming))); });
    return done();
}

// The page's recitation as the tray names it; null or empty once it has stopped.
CommandOutcome set_recitation_status(CommandContext& ctx, const StrictArgs& args) {
    std::string text = args.optional("text", decode_tooltip_text).value_or(std::string());
    ignoring_failure("tray recitation", [&] { ctx.tray.set_recitation(std::move(text)); });
    return done();
}

CommandOutcome cancel_recitation_download(CommandContext& ctx, const StrictArgs& args) {
    const std::string key = args.required("key", decode_download_key);
    // A running download stops at its next file; a queued one never starts.
    if (!ctx.cancels.add(key)) return failed("too many cancelled downloads pending");
    if (ctx.jobs) ctx.jobs->cancel(key);
    return done();
}

std::string decode_log_level(const nlohmann::json& value) {
    std::string level = decode_string(value);
    if (level != "warning" && level != "error")
        throw DecodeError("unknown variant `" + echo_text(level) + "`, expected `warning` or `error`");
    return level;
}

CommandOutcome log_message(CommandContext&, const StrictArgs& args) {
    const std::string level = args.required("level", decode_log_level);
    const std::string message = args.required("message", decode_string);
    const LogAreaScope area(LogArea::page);
    log_warning("page " + level + ": " + std::string(utf8_prefix(message, kMaxLogMessageBytes)));
    return done();
}

// One command: its body and the argument keys it takes (any other key is refused).
template <class Body>
struct Entry {
    Body body;
    std::vector<std::string> keys;
};

const std::map<std::string, Entry<Handler>, std::less<>>& command_table() {
    static const std::map<std::string, Entry<Handler>, std::less<>> table{
        {"set_schedule", {set_schedule, {"alarms"}}},
        {"next_alarm", {next_alarm_command, {}}},
        {"set_preferences", {set_preferences, {"prefs"}}},
        {"play_adhan", {play_adhan, {"sound"}}},
        {"stop_adhan", {stop_adhan, {}}},
        {"is_adhan_playing", {is_adhan_playing, {}}},
        {"release_always_on_top", {release_always_on_top, {}}},
        {"set_tray_tooltip", {set_tray_tooltip, {"text", "upcoming"}}},
        {"set_recitation_status", {set_recitation_status, {"text"}}},
        {"cancel_recitation_download", {cancel_recitation_download, {"key"}}},
        {"log_message", {log_message, {"level", "message"}}},
    };
    return table;
}

// Commands whose answer comes later, from a job.
using AsyncHandler = std::function<void(CommandContext&, const StrictArgs&, CommandReply)>;

// A command that reads or changes files, run on the job runner: a slow or stalled disk must
// not freeze the window.
AsyncHandler off_main_thread(const Handler& body, LogArea area) {
    return [body, area](CommandContext& ctx, const StrictArgs& args, const CommandReply& reply) {
        if (!ctx.jobs) throw std::runtime_error("the app is closing");
        Job job;
        job.area = area;
        job.run = [&ctx, body, args, reply](JobContext&) {
            try {
                reply(body(ctx, args));
            } catch (const std::exception& e) {
                reply(failed(e.what()));
            }
        };
        job.dropped = [reply] { reply(failed("the app is closing")); };
        if (!ctx.jobs->submit(std::move(job))) reply(failed("the app is closing"));
    };
}

const std::map<std::string, Entry<AsyncHandler>, std::less<>>& async_command_table() {
    static const std::map<std::string, Entry<AsyncHandler>, std::less<>> table{
        {"download_recitation", {start_recitation_download, {"key", "reciter", "folder", "files"}}},
        {"delete_recitation_files",
         {off_main_thread(delete_recitation_files_command, LogArea::recitation), {"reciter", "files"}}},
        {"recitation_paths", {off_main_thread(recitation_paths_command, LogArea::recitation), {"reciter", "files"}}},
    };
    return table;
}

template <class Body>
CommandOutcome run_guarded(std::string_view name, std::string_view args_json, Body&& body) {
    try {
        const StrictArgs args = StrictArgs::parse(name, args_json);
        return body(args);
    } catch (const ArgumentError& e) {
        return failed(e.what());
    } catch (const std::exception& e) {
        // Nothing a command does may take the host down; the page gets the reason.
        return failed(e.what());
    }
}

}  // namespace

std::vector<CommandInfo> command_list() {
    std::vector<CommandInfo> list;
    for (const auto& [name, entry] : command_table()) list.push_back({name, false});
    for (const auto& [name, entry] : async_command_table()) list.push_back({name, true});
    return list;
}

std::string unknown_command_error(std::string_view name) { return "unknown command: " + echo_text(name); }

std::optional<CommandOutcome> dispatch_command(CommandContext& ctx, std::string_view name, std::string_view args_json) {
    const auto& table = command_table();
    const auto handler = table.find(name);
    if (handler == table.end()) return std::nullopt;
    return run_guarded(name, args_json, [&](const StrictArgs& args) {
        args.refuse_other_keys(handler->second.keys);
        return handler->second.body(ctx, args);
    });
}

bool dispatch_async_command(CommandContext& ctx, std::string_view name, std::string_view args_json,
                            CommandReply reply) {
    const auto& table = async_command_table();
    const auto handler = table.find(name);
    if (handler == table.end()) return false;
    CommandOutcome started = run_guarded(name, args_json, [&](const StrictArgs& args) {
        args.refuse_other_keys(handler->second.keys);
        handler->second.body(ctx, args, reply);
        return done();
    });
    if (!started.ok) reply(std::move(started));
    return true;
}

}  // namespace noravel
