// The application: one GtkApplication per user session (a second launch only brings the first
// one's window forward), its options and signals, and everything the running host owns: the
// window, the page bridge, the shared state, the tray and the scheduler and audio threads.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtk/gtk.h>

#include "core/app_state.hpp"
#include "core/clocks.hpp"
#include "core/commands.hpp"
#include "core/host_state.hpp"
#include "core/job_runner.hpp"
#include "core/media_pause.hpp"
#include "core/recitation_store.hpp"
#include "core/scheduler.hpp"
#include "core/updater.hpp"
#include "net/curl_http.hpp"
#include "platform/bridge.hpp"
#include "platform/close_notice.hpp"
#include "platform/gobject_ptr.hpp"
#include "platform/main_window.hpp"
#include "platform/notifications.hpp"
#include "platform/tray.hpp"

namespace noravel {

// The arguments GApplication gets to parse: the program name and our own options as written.
// Anything else is dropped, so that a launcher passing odd arguments (or a look-alike such as
// "--hidden=1") still starts, or reaches, the app instead of failing on an unknown option.
std::vector<std::string> known_arguments(const std::vector<std::string>& args);

class Host {
public:
    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Runs the application; returns the process's exit status.
    int run(int argc, char** argv);
    // The program to start once this host is gone ("process:relaunch"); nullopt otherwise.
    const std::optional<std::filesystem::path>& relaunch_target() const { return relaunch_target_; }

private:
    static gint on_handle_local_options(GApplication* app, GVariantDict* options, gpointer self);
    static int on_command_line(GApplication* app, GApplicationCommandLine* command_line, gpointer self);
    static void on_activate(GApplication* app, gpointer self);

    // Reads the host's state and, when it says so, switches WebKit's DMA-BUF renderer off
    // (`reset`: on again, for good). Before start().
    void choose_renderer(bool reset);
    // The page failed to start: once, this process starts itself again without the DMA-BUF
    // renderer and remembers that. Returns only when it did not (false).
    bool restart_without_dmabuf(const std::string& why);
    void save_host_state_or_warn();

    // The first launch: everything is built here, in dependency order.
    std::optional<std::string> start(bool hidden, bool automation);
    // Ends the jobs (or, past their deadline, the process), stops the scheduler, closes the
    // audio channel, joins both threads, releases keep-above.
    void shut_down();
    CommandAnswer run_command(std::string_view name, std::string_view args);
    // Commands answered from a worker thread (download_recitation); false when not one of them.
    bool run_async_command(std::string_view name, std::string_view args, std::function<void(CommandAnswer)> reply);

    GObjectPtr<GtkApplication> app_;
    SystemWallClock wall_clock_;
    SteadyMonotonicClock monotonic_clock_;
    // What the page's plugin calls reach; filled by start(), gone with the host.
    ShellServices services_;
    PageBridge bridge_;
    RecitationCancels cancels_;
    // Every blocking job of the host; shut down before anything the jobs use goes.
    JobRunner jobs_;
    std::optional<std::filesystem::path> resources_;
    bool started_ = false;
    int exit_status_ = 0;
    std::optional<std::filesystem::path> relaunch_target_;
    // What the host remembers between starts (host-state.json in the data folder).
    std::optional<std::filesystem::path> host_state_file_;
    std::vector<std::string> original_args_;  // as the process got them
    HostState host_state_;

    // Built by the first launch in this order, each from the ones before it.
    std::unique_ptr<AppState> state_;
    std::unique_ptr<AppWindow> window_;
    std::unique_ptr<Tray> tray_;
    std::unique_ptr<CurlHttpClient> recitation_http_;
    std::unique_ptr<RecitationDeps> recitation_deps_;
    std::unique_ptr<CommandContext> commands_;
    std::unique_ptr<DesktopNotifier> notifier_;
    std::unique_ptr<CloseNotice> close_notice_;
    std::unique_ptr<SchedulerDeps> scheduler_deps_;
    std::unique_ptr<AdhanMediaCourtesy> media_courtesy_;
    std::unique_ptr<EventEmitter> audio_events_;
    std::unique_ptr<CurlHttpClient> update_http_;
    std::shared_ptr<Updater> updater_;
    std::jthread audio_thread_;
    std::jthread media_pause_thread_;
    std::jthread scheduler_thread_;
};

}  // namespace noravel
