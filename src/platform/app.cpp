#include "platform/app.hpp"

#include <glib-unix.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <system_error>

#include "audio/gst_output.hpp"
#include "core/audio_loop.hpp"
#include "core/fired_ledger.hpp"
#include "core/install_tree.hpp"
#include "core/log.hpp"
#include "platform/adhan_texts.hpp"
#include "platform/app_config.hpp"
#include "platform/app_paths.hpp"
#include "platform/desktop_entry.hpp"
#include "platform/glib_log.hpp"
#include "platform/mpris_players.hpp"
#include "platform/operations.hpp"
#include "platform/recitation_server.hpp"
#include "platform/sandbox_probe.hpp"
#include "platform/updater_service.hpp"

namespace noravel {

namespace {

// A file of the host's own in the data folder (made if missing); none without a data folder.
std::optional<std::filesystem::path> data_file(const char* name) {
    const auto data = app_data_dir();
    if (!data) return std::nullopt;
    std::error_code ec;
    std::filesystem::create_directories(*data, ec);
    return *data / name;
}

// Where the handled alarms outlive this process.
std::optional<std::filesystem::path> fired_ledger() { return data_file("handled-alarms.json"); }

// What the host itself remembers between starts.
std::optional<std::filesystem::path> host_state_file() { return data_file("host-state.json"); }

// WebKit draws through DMA-BUF buffers unless this is set; on some graphics drivers that
// leaves the window blank.
constexpr const char* kDmabufOffVariable = "WEBKIT_DISABLE_DMABUF_RENDERER";

// A working bubblewrap answers in milliseconds.
constexpr std::chrono::milliseconds kSandboxProbeLimit{3000};

// Where bubblewrap cannot make its namespaces, a sandboxed web process never starts and the
// window stays blank: asked first, and bounded, since it runs before the window exists.
bool web_sandbox_usable() {
    std::string bwrap = kBubblewrap;
#ifdef NORAVEL_TEST_HOOKS
    // End-to-end tests only (never built into the packages): a bubblewrap that fails.
    if (const char* fake = g_getenv("NORAVEL_TEST_BWRAP")) bwrap = fake;
#endif
    const auto probe = probe_web_sandbox(bwrap, kSandboxProbeLimit);
    if (!probe.usable)
        log_warning("bubblewrap cannot work here (" + probe.reason +
                    "); the page's web process runs without WebKit's sandbox");
    return probe.usable;
}

constexpr const char* kSoundNotFound = "لم يتم العثور على ملف الصوت";
// How long quitting waits for downloads, update checks and sound starts to end; libcurl
// notices a cancel within about a second, even on a silent server.
constexpr std::chrono::milliseconds kJobsDeadline{2000};

const GOptionEntry kOptions[] = {
    {"hidden", 0, G_OPTION_FLAG_NONE, G_OPTION_ARG_NONE, nullptr, "Start with the window hidden (start at login)",
     nullptr},
    // Lets WebKitWebDriver drive the real window (end-to-end tests).
    {"automation", 0, G_OPTION_FLAG_HIDDEN, G_OPTION_ARG_NONE, nullptr, "Allow WebKitWebDriver to drive the window",
     nullptr},
    {"reset-renderer", 0, G_OPTION_FLAG_NONE, G_OPTION_ARG_NONE, nullptr,
     "Draw the window with WebKit's DMA-BUF renderer again, after it was switched off for a blank window", nullptr},
    {"version", 0, G_OPTION_FLAG_NONE, G_OPTION_ARG_NONE, nullptr, "Print the version and exit", nullptr},
    {"log-file", 0, G_OPTION_FLAG_NONE, G_OPTION_ARG_FILENAME, nullptr,
     "Also append the log to FILE (to attach to a bug report)", "FILE"},
    {"install-desktop-entry", 0, G_OPTION_FLAG_NONE, G_OPTION_ARG_NONE, nullptr,
     "Add this copy to the applications menu of the current user, then exit", nullptr},
    {"uninstall-desktop-entry", 0, G_OPTION_FLAG_NONE, G_OPTION_ARG_NONE, nullptr,
     "Remove it from the applications menu again, then exit", nullptr},
    // Started by the previous instance as it ends after an update: waits for it to let go of
    // the application's name instead of handing this launch to it.
    {"relaunched", 0, G_OPTION_FLAG_HIDDEN, G_OPTION_ARG_NONE, nullptr, "Wait for the previous instance to end",
     nullptr},
    {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
};

// GOption's own help flags.
constexpr std::array<std::string_view, 5> kHelpFlags = {"-h", "-?", "--help", "--help-all", "--help-gapplication"};

void name_thread(const char* name) { pthread_setname_np(pthread_self(), name); }

void print_error(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
}

bool first_instance_running() {
    GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!bus) return false;
    g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", kAppId), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    gboolean owned = FALSE;
    if (reply) g_variant_get(reply, "(b)", &owned);
    return owned;
}

// The audio thread's events: all go to the page; "adhan-state" also enables the tray's stop item
// and pauses the desktop's other players while the adhan plays.
class AudioEvents final : public EventEmitter {
public:
    AudioEvents(EventEmitter& page, Tray& tray, AdhanMediaCourtesy& media) : page_(page), tray_(tray), media_(media) {}
    void emit(const std::string& name, const nlohmann::ordered_json& payload) override {
        if (name == "adhan-state" && payload.is_boolean()) {
            tray_.set_adhan_playing(payload.get<bool>());
            media_.adhan_state(payload.get<bool>());
        }
        page_.emit(name, payload);
    }

private:
    EventEmitter& page_;
    Tray& tray_;
    AdhanMediaCourtesy& media_;
};

GtkApplication* new_application() {
    // Names first: GTK takes the window class and the desktop its labels from them.
    g_set_prgname(kAppId);
    g_set_application_name(kProductName);
    return gtk_application_new(kAppId, G_APPLICATION_HANDLES_COMMAND_LINE);
}

}  // namespace

std::vector<std::string> known_arguments(const std::vector<std::string>& args) {
    std::vector<std::string> known;
    if (args.empty()) return known;
    known.push_back(args.front());
    for (auto it = args.begin() + 1; it != args.end(); ++it) {
        const std::string_view arg = *it;
        const bool help = std::find(kHelpFlags.begin(), kHelpFlags.end(), arg) != kHelpFlags.end();
        // An option with a value comes as "--name=value" or as "--name" then the value.
        const std::string_view name = arg.substr(0, arg.find('='));
        const GOptionEntry* ours = nullptr;
        if (name.size() > 2 && name.substr(0, 2) == "--") {
            for (const GOptionEntry& option : kOptions) {
                if (option.long_name != nullptr && name.substr(2) == option.long_name) ours = &option;
            }
        }
        const bool takes_value = ours && ours->arg != G_OPTION_ARG_NONE;
        if (ours && !takes_value && name.size() != arg.size()) ours = nullptr;  // "--hidden=1"
        if (help || ours) known.push_back(*it);
        if (takes_value && name.size() == arg.size() && it + 1 != args.end()) known.push_back(*++it);
    }
    return known;
}

Host::Host()
    : app_(new_application()),
      bridge_([this](std::string_view name, std::string_view args) { return run_command(name, args); }),
      resources_(resource_dir()) {
    bridge_.set_shell_services(&services_);
    bridge_.set_async_commands(
        [this](std::string_view name, std::string_view args, std::function<void(CommandAnswer)> reply) {
            return run_async_command(name, args, std::move(reply));
        });
    g_application_add_main_option_entries(G_APPLICATION(app_.get()), kOptions);
    g_signal_connect(app_.get(), "handle-local-options", G_CALLBACK(on_handle_local_options), this);
    g_signal_connect(app_.get(), "command-line", G_CALLBACK(on_command_line), this);
    g_signal_connect(app_.get(), "activate", G_CALLBACK(on_activate), this);
}

Host::~Host() {
    shut_down();
    g_signal_handlers_disconnect_by_data(app_.get(), this);
}

int Host::run(int argc, char** argv) {
    install_glib_log_sink();
    original_args_.assign(argv, argv + argc);
    // WebKit's memory-pressure monitor polls the memory cgroup files for the app's whole life,
    // hidden or not, and under a cgroup's limit gave nothing back (docs/performance.md). Off,
    // before the first web context starts it; NORAVEL_WEBKIT_MEMORY_MONITOR=1 keeps it, to measure.
    if (const char* keep = g_getenv("NORAVEL_WEBKIT_MEMORY_MONITOR"); !keep || std::string_view(keep) != "1")
        g_setenv("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1", FALSE);
    const std::vector<std::string> args = known_arguments(std::vector<std::string>(argv, argv + argc));
    std::vector<char*> known_argv;
    known_argv.reserve(args.size() + 1);
    for (const auto& arg : args) known_argv.push_back(const_cast<char*>(arg.c_str()));
    known_argv.push_back(nullptr);
    // GOption's help names the program by its prgname, the application id the desktop needs;
    // no window opens on a help request, so the command's own name can stand there instead.
    if (std::any_of(std::next(args.begin(), args.empty() ? 0 : 1), args.end(), [](const std::string& arg) {
            return std::find(kHelpFlags.begin(), kHelpFlags.end(), arg) != kHelpFlags.end();
        }))
        g_set_prgname(kCommandName);

    // Ctrl+C or a polite kill ends the run like the tray's quit item.
    std::vector<guint> signal_sources;
    for (int signal_number : {SIGINT, SIGTERM}) {
        signal_sources.push_back(g_unix_signal_add(
            signal_number,
            [](gpointer app) -> gboolean {
                g_application_quit(G_APPLICATION(app));
                return G_SOURCE_CONTINUE;
            },
            app_.get()));
    }
    const int status = g_application_run(G_APPLICATION(app_.get()), static_cast<int>(args.size()), known_argv.data());
    for (guint source : signal_sources) g_source_remove(source);
    shut_down();
    return exit_status_ != 0 ? exit_status_ : status;
}

// Before registration, in the launching process: --version, and a clear failure without a display.
gint Host::on_handle_local_options(GApplication* app, GVariantDict* options, gpointer) {
    if (g_variant_dict_contains(options, "version")) {
        std::printf("%s %s\n", kProductName, kVersion);
        return 0;
    }
    for (const char* option : {"install-desktop-entry", "uninstall-desktop-entry"}) {
        if (g_variant_dict_contains(options, option)) return run_desktop_entry_option(std::string("--") + option);
    }
    if (g_autofree gchar* path = nullptr; g_variant_dict_lookup(options, "log-file", "^ay", &path)) {
        std::string error;
        if (!open_log_file(path, error)) {
            print_error("error while running Noravel: cannot open the log file " + error);
            return 1;
        }
    }
    // Registering as the first instance runs GTK's start-up, which aborts without a display;
    // check first so the failure gets our message. A later launch needs no display.
    if (g_variant_dict_contains(options, "relaunched")) {
        for (int tries = 0; tries < 100 && first_instance_running(); ++tries) g_usleep(100 * G_TIME_SPAN_MILLISECOND);
    }
    if (!gtk_init_check(nullptr, nullptr) && !first_instance_running()) {
        print_error("error while running Noravel: cannot open display");
        return 1;
    }
    g_autoptr(GError) error = nullptr;
    if (!g_application_register(app, nullptr, &error)) {
        print_error(std::string("error while running Noravel: ") + (error ? error->message : "registration failed"));
        return 1;
    }
    return -1;
}

// Every launch arrives here, the first one locally and each later one from its own
// process: a later launch only brings the window forward, whatever it was given.
int Host::on_command_line(GApplication* app, GApplicationCommandLine* command_line, gpointer self) {
    auto& host = *static_cast<Host*>(self);
    if (host.started_) {
        host.window_->present();
        return 0;
    }
    host.started_ = true;
    GVariantDict* options = g_application_command_line_get_options_dict(command_line);
    const bool hidden = g_variant_dict_contains(options, "hidden");
    const bool automation = g_variant_dict_contains(options, "automation");
    host.choose_renderer(g_variant_dict_contains(options, "reset-renderer"));
    if (auto error = host.start(hidden, automation)) {
        print_error(*error);
        host.exit_status_ = 1;
        g_application_quit(app);
    }
    return 0;
}

// Re-activation through the desktop (e.g. D-Bus activation) also brings the window forward.
void Host::on_activate(GApplication*, gpointer self) {
    auto& host = *static_cast<Host*>(self);
    if (host.window_) host.window_->present();
}

void Host::save_host_state_or_warn() {
    if (!host_state_file_) return;
    try {
        save_host_state(*host_state_file_, host_state_);
    } catch (const std::exception& e) {
        log_warning(std::string("cannot save the host's state: ") + e.what());
    }
}

// Before the first web view: WebKit reads the variable once per process.
void Host::choose_renderer(bool reset) {
    host_state_file_ = host_state_file();
    if (host_state_file_) host_state_ = load_host_state(*host_state_file_);
    if (reset && host_state_.dmabuf_renderer_off) {
        host_state_.dmabuf_renderer_off = false;
        save_host_state_or_warn();
    }
    if (host_state_.dmabuf_renderer_off) g_setenv(kDmabufOffVariable, "1", FALSE);
}

bool Host::restart_without_dmabuf(const std::string& why) {
    if (g_getenv(kDmabufOffVariable)) {
        log_warning(why);
        return false;
    }
    log_warning(why + "; starting again without WebKit's DMA-BUF renderer, also at later starts");
    host_state_.dmabuf_renderer_off = true;
    save_host_state_or_warn();
    const auto exe = current_executable();
    if (!exe) return false;
    std::vector<std::string> args = original_args_;
    // The new image keeps the choice just made.
    std::erase(args, std::string("--reset-renderer"));
    // Waits for this process's name to be released instead of handing the launch to it.
    if (std::find(args.begin(), args.end(), "--relaunched") == args.end()) args.push_back("--relaunched");
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    g_setenv(kDmabufOffVariable, "1", TRUE);
    // The same process goes on as the app: under its supervisor if it had one, and without
    // starting one of its own.
    g_setenv("NORAVEL_SUPERVISED", "1", TRUE);
    std::fflush(nullptr);
    ::execv(exe->c_str(), argv.data());
    log_warning(std::string("cannot start again: ") + std::strerror(errno));
    g_unsetenv("NORAVEL_SUPERVISED");
    g_unsetenv(kDmabufOffVariable);
    return false;
}

std::optional<std::string> Host::start(bool hidden, bool automation) {
    auto [audio_tx, audio_rx] = make_audio_channel();
    state_ = std::make_unique<AppState>(std::move(audio_tx));
    // The page starts loading here; its first message is handled once the main loop runs again,
    // when everything below exists.
    window_ = std::make_unique<AppWindow>(app_.get(), bridge_, automation, web_sandbox_usable());
    window_->set_on_start_failed([this](const std::string& why) { return restart_without_dmabuf(why); });
    try {
        tray_ = std::make_unique<Tray>(TrayActions{
            .toggle_window = [this] { toggle_window(window_->gtk_window(), [this] { window_->present(); }); },
            .show_window = [this] { window_->present(); },
            // A closed channel (no audio thread) just means there is nothing to stop.
            .stop_adhan = [this] { state_->audio_tx.send(Stop{}); },
            // The page turns the next adhan into a notification and sends the schedule again.
            .mute_next_adhan = [this] { bridge_.emit("mute-next-adhan", nullptr); },
            .quit =
                [this] {
                    window_->hide();
                    // Ends the main loop whatever holds the application keeps.
                    g_application_quit(G_APPLICATION(app_.get()));
                },
        });
    } catch (const std::exception& e) {
        return std::string("error while running Noravel: ") + e.what();
    }
    // The page stops its recitation, also while the window is hidden.
    tray_->on_stop_recitation([this] { bridge_.emit("recitation-stop", nullptr); });
    // A page that loads again (reloaded, or after its web process died) recites nothing.
    g_signal_connect(window_->web_view(), "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer tray) {
                         if (event == WEBKIT_LOAD_STARTED) static_cast<Tray*>(tray)->set_recitation({});
                     }),
                     tray_.get());

    recitation_http_ = std::make_unique<CurlHttpClient>(options_for(recitation_server(), jobs_.stopping()));
    recitation_deps_ = std::make_unique<RecitationDeps>(
        RecitationDeps{recitations_dir(), recitation_server(), *recitation_http_, bridge_});
    commands_ =
        std::make_unique<CommandContext>(CommandContext{*state_, cancels_, wall_clock_, *window_, *tray_, resources_,
                                                        CommandTexts{kSoundNotFound}, recitation_deps_.get(), &jobs_});
    // A clicked reminder with a link shows the window and hands the page its link.
    notifier_ = std::make_unique<DesktopNotifier>(jobs_, [this](const std::string& url) {
        window_->present();
        bridge_.emit("open-url", url);
    });
    close_notice_ = std::make_unique<CloseNotice>(*notifier_, host_state_, [this] { save_host_state_or_warn(); });
    window_->set_on_close([this] { close_notice_->window_closed(); });
    scheduler_deps_ = std::make_unique<SchedulerDeps>(
        SchedulerDeps{*state_, wall_clock_, *notifier_, bridge_, *window_, resources_, sound_failure_sentence, {}, {}});
    scheduler_deps_->fired_ledger = fired_ledger();
    if (scheduler_deps_->fired_ledger) {
        auto handled = load_fired_ledger(*scheduler_deps_->fired_ledger, wall_clock_.now_ms());
        state_->schedule->with([&](AlarmSchedule& schedule) { schedule.fired_ids = std::move(handled); });
    }
    auto [media_tx, media_rx] = make_channel<MediaPauseCommand>();
    media_courtesy_ = std::make_unique<AdhanMediaCourtesy>(
        std::move(media_tx), bridge_, [this] { return state_->preferences.get().pause_media_on_adhan; });
    audio_events_ = std::make_unique<AudioEvents>(bridge_, *tray_, *media_courtesy_);
    // Keeps the running release, the one current names and the one before; drops the rest.
    if (const auto exe = current_executable()) {
        if (const auto install = per_user_layout(*exe))
            prune_per_user_install(*install, compiled_updater_config().platform);
    }
    CurlOptions update_options;
    update_options.stop = jobs_.stopping();
    update_http_ = std::make_unique<CurlHttpClient>(std::move(update_options));
    updater_ = std::make_shared<Updater>(compiled_updater_config(), *update_http_, bridge_, current_executable);
    register_shell_services(
        services_, ServiceParts{*notifier_, window_->gtk_window(), jobs_, updater_,
                                [this](std::filesystem::path program) {
                                    // Started from main() once this host has
                                    // released the application's name.
                                    relaunch_target_ = std::move(program);
                                    window_->hide();
                                    g_application_quit(G_APPLICATION(app_.get()));
                                },
                                recitation_server(),
                                [this](std::function<void(bool)> done) { window_->print_page(std::move(done)); }});

    try {
        audio_thread_ = std::jthread([this, rx = std::move(audio_rx), playing = state_->adhan_playing]() mutable {
            name_thread("adhan-audio");
            // Initialising GStreamer takes a while; doing it here keeps it off the page's start.
            GstAudioOutput output;
            audio_loop(rx, output, jobs_, *playing, *audio_events_, *window_, monotonic_clock_);
        });
    } catch (const std::system_error& e) {
        return std::string("spawn audio thread: ") + e.what();
    }
    try {
        media_pause_thread_ = std::jthread([rx = std::move(media_rx)]() mutable {
            name_thread("media-pause");
            MprisPlayers players;
            media_pause_loop(rx, players, kAppId);
        });
    } catch (const std::system_error& e) {
        return std::string("spawn media pause thread: ") + e.what();
    }
    try {
        scheduler_thread_ = std::jthread([this](std::stop_token stop) {
            name_thread("adhan-scheduler");
            scheduler_loop(*scheduler_deps_, std::move(stop));
        });
    } catch (const std::system_error& e) {
        return std::string("spawn scheduler thread: ") + e.what();
    }

    if (!hidden) window_->present();
    return std::nullopt;
}

void Host::shut_down() {
    if (window_ && tray_) g_signal_handlers_disconnect_by_data(window_->web_view(), tray_.get());
    // First, while everything the jobs use is still there.
    if (!jobs_.shut_down(kJobsDeadline)) {
        log_warning(std::to_string(jobs_.pending()) + " jobs still running " + std::to_string(kJobsDeadline.count()) +
                    " ms after quitting; ending without them");
        // They still use this host: nothing may be destroyed under them, so the process ends here.
        if (relaunch_target_) spawn_detached(*relaunch_target_, "--relaunched");
        std::fflush(nullptr);
        _exit(exit_status_);
    }
    if (scheduler_thread_.joinable()) {
        scheduler_thread_.request_stop();
        scheduler_thread_.join();
    }
    // Dropping the only sender closes the channel: the audio thread stops any sound, releases
    // its player and returns.
    if (state_) state_->audio_tx = AudioSender();
    if (audio_thread_.joinable()) audio_thread_.join();
    // With the audio thread gone nothing holds the players any more: the last sender goes, and
    // the media pause thread resumes whatever an unfinished adhan paused, then ends.
    media_courtesy_.reset();
    if (media_pause_thread_.joinable()) media_pause_thread_.join();
    if (window_) window_->release_keep_above();
}

CommandAnswer Host::run_command(std::string_view name, std::string_view args) {
    auto outcome = dispatch_command(*commands_, name, args);
    if (!outcome) return {false, unknown_command_error(name)};
    if (!outcome->ok) return {false, outcome->error};
    return {true, outcome->value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)};
}

bool Host::run_async_command(std::string_view name, std::string_view args, std::function<void(CommandAnswer)> reply) {
    if (!commands_) return false;
    return dispatch_async_command(*commands_, name, args, [reply = std::move(reply)](const CommandOutcome& outcome) {
        if (!outcome.ok) return reply({false, outcome.error});
        reply({true, outcome.value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)});
    });
}

}  // namespace noravel
