// A whole core host over fake ports: state, command context and scheduler dependencies.
#pragma once

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "core/commands.hpp"
#include "core/job_runner.hpp"
#include "core/scheduler.hpp"
#include "fakes.hpp"

namespace noravel::test {

// What the platform would give play_adhan to say when no file plays.
inline constexpr const char* kSoundNotFoundText = "no sound file";

struct HostFixture {
    explicit HostFixture(std::optional<std::filesystem::path> resources = std::nullopt)
        : channel(make_audio_channel()),
          journal(&channel.second),
          state(channel.first),
          clock(1'700'000'000'000),
          window(journal),
          tray(journal),
          notifier(journal),
          events(journal),
          ctx{state, cancels, clock, window, tray, resources, CommandTexts{kSoundNotFoundText}, nullptr, &jobs},
          deps{state,
               clock,
               notifier,
               events,
               window,
               resources,
               [](const std::string& file, bool silent) {
                   return (silent ? "nothing played: " : "fallback for: ") + file;
               },
               {},
               [this](StartReport&) { return sound_answer; }} {}

    // An immediate command, or an asynchronous one waited for (up to 30 s).
    CommandOutcome call(std::string_view name, std::string_view args) {
        if (auto outcome = dispatch_command(ctx, name, args)) return *outcome;
        auto answer = std::make_shared<std::promise<CommandOutcome>>();
        auto future = answer->get_future();
        if (!dispatch_async_command(ctx, name, args, [answer](CommandOutcome o) { answer->set_value(std::move(o)); }))
            return CommandOutcome{false, nullptr, "unknown"};
        if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
            return CommandOutcome{false, nullptr, "no answer"};
        return future.get();
    }

    std::pair<AudioSender, AudioReceiver> channel;
    Journal journal;
    AppState state;
    RecitationCancels cancels;
    FakeWallClock clock;
    FakeWindow window;
    FakeTray tray;
    FakeNotifier notifier;
    FakeEvents events;
    JobRunner jobs;
    CommandContext ctx;
    SchedulerDeps deps;
    // What the stand-in audio thread says about each adhan's start; nothing: no answer.
    std::optional<StartResult> sound_answer;
};

}  // namespace noravel::test
