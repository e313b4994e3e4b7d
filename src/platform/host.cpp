#include "platform/host.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#include <glib-unix.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "audio/gst_output.hpp"
#include "core/app_state.hpp"
#include "core/audio_loop.hpp"
#include "core/clocks.hpp"
#include "core/commands.hpp"
#include "core/recitation_store.hpp"
#include "net/curl_http.hpp"
#include "core/scheduler.hpp"
#include "core/sounds.hpp"
#include "platform/app_config.hpp"
#include "platform/app_paths.hpp"
#include "platform/autostart.hpp"
#include "platform/dialogs.hpp"
#include "platform/bridge.hpp"
#include "platform/host_ports.hpp"
#include "platform/main_thread.hpp"
#include "platform/notifications.hpp"
#include "platform/page_server.hpp"
#include "platform/recitation_server.hpp"
#include "platform/tray.hpp"

namespace noravel {

namespace {

constexpr const char* kWindowTitle = "نورافل";
constexpr int kWindowWidth = 460;
constexpr int kWindowHeight = 780;
constexpr int kMinWidth = 380;
constexpr int kMinHeight = 600;
constexpr const char* kHiddenFlag = "--hidden";
// Lets WebKitWebDriver drive the real window (end-to-end tests).
constexpr const char* kAutomationFlag = "--automation";

// Everything lives until the process ends: the worker threads are never joined, so nothing
// they reach may be destroyed on the way out.
struct Host {
    GtkApplication* app = nullptr;
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    bool started = false;

    SystemWallClock wall_clock;
    SteadyMonotonicClock monotonic_clock;
    HostWindow main_window;
    HostTray tray;
    PageBridge* bridge = nullptr;
    AppState* state = nullptr;
    RecitationCancels* cancels = nullptr;
    CommandContext* commands = nullptr;
};

Host& host() {
    static Host* instance = new Host;
    return *instance;
}

[[noreturn]] void fail_start(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(nullptr);
    std::_Exit(1);
}

void name_thread(const char* name) { pthread_setname_np(pthread_self(), name); }

CommandAnswer run_command(std::string_view name, std::string_view args) {
    auto outcome = dispatch_command(*host().commands, name, args);
    if (!outcome) return {false, "unknown command: " + std::string(name)};
    if (!outcome->ok) return {false, outcome->error};
    return {true, outcome->value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)};
}

// download_recitation: answered from its worker thread when the download ends.
bool run_async_command(std::string_view name, std::string_view args, std::function<void(CommandAnswer)> reply) {
    return dispatch_async_command(*host().commands, name, args, [reply = std::move(reply)](CommandOutcome outcome) {
        if (!outcome.ok) return reply({false, outcome.error});
        reply({true, outcome.value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)});
    });
}

bool is_page_url(const char* uri) {
    const std::string prefix = std::string(kPageOrigin) + "/";
    return uri && std::string_view(uri).substr(0, prefix.size()) == prefix;
}

void open_externally(const char* uri) {
    if (!uri) return;
    const std::string_view u(uri);
    if (u.rfind("https://", 0) == 0 || u.rfind("http://", 0) == 0 || u.rfind("mailto:", 0) == 0) {
        gtk_show_uri_on_window(host().window, uri, GDK_CURRENT_TIME, nullptr);
    }
}

// The view only ever shows our own page; links elsewhere open in the user's browser.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        return FALSE;
    }
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_page_url(uri)) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    if (webkit_navigation_action_is_user_gesture(action)) open_externally(uri);
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event == WEBKIT_LOAD_STARTED) host().bridge->page_reset();
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer) {
    host().bridge->page_reset();
    webkit_web_view_load_uri(view, kPageStartUrl);
}

WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer) { return host().view; }

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, kProductName);
    unsigned major = 0, minor = 0, micro = 0;
    std::sscanf(kVersion, "%u.%u.%u", &major, &minor, &micro);
    webkit_application_info_set_version(info, major, minor, micro);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), nullptr);
}

// Closing only hides: the page, its timers and both worker threads keep running.
gboolean on_delete(GtkWidget* window, GdkEvent*, gpointer) {
    gtk_widget_hide(window);
    return TRUE;
}

WebKitWebContext* make_web_context(bool automation) {
    WebKitWebsiteDataManager* data = nullptr;
    const auto data_dir = app_data_dir();
    const auto cache_dir = app_cache_dir();
    if (data_dir && cache_dir) {
        const std::string web_data = (*data_dir / "webview").string();
        const std::string web_cache = (*cache_dir / "webview").string();
        data = webkit_website_data_manager_new("base-data-directory", web_data.c_str(), "base-cache-directory",
                                               web_cache.c_str(), nullptr);
    } else {
        data = webkit_website_data_manager_new_ephemeral();
    }
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    // One local page: no need to keep pages of other sites around.
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    register_page_schemes(context, recitations_dir());
    if (automation) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), nullptr);
    }
    return context;
}

void create_main_window(GtkApplication* app, bool automation) {
    auto& h = host();
    GtkWidget* window = gtk_application_window_new(app);
    gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window), FALSE);
    gtk_widget_set_name(window, "main");
    gtk_window_set_role(GTK_WINDOW(window), "main");
    gtk_window_set_title(GTK_WINDOW(window), kWindowTitle);
    atk_object_set_description(gtk_widget_get_accessible(window), kDescription);
    gtk_window_set_default_size(GTK_WINDOW(window), kWindowWidth, kWindowHeight);
    GdkGeometry hints{};
    hints.min_width = kMinWidth;
    hints.min_height = kMinHeight;
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), nullptr);

    WebKitWebContext* context = make_web_context(automation);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    h.bridge->install(content);
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);

    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                              content, "settings", settings, "is-controlled-by-automation",
                                              automation ? TRUE : FALSE, nullptr));
    g_object_unref(settings);
    g_object_unref(content);
    g_object_unref(context);
    h.bridge->attach(view);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show(GTK_WIDGET(view));  // the window itself stays hidden until setup decides

    h.window = GTK_WINDOW(window);
    h.view = view;
    webkit_web_view_load_uri(view, kPageStartUrl);
}

// Shared state and the two worker threads; the window is shown unless asked not to.
std::optional<std::string> setup_host(const std::vector<std::string>& args) {
    auto& h = host();
    const auto resources = resource_dir();

    auto [audio_tx, audio_rx] = make_audio_channel();
    h.state = new AppState(std::move(audio_tx));

    auto* receiver = new AudioReceiver(std::move(audio_rx));
    try {
        std::thread([receiver, playing = h.state->adhan_playing] {
            name_thread("adhan-audio");
            // Initialising GStreamer takes a while; doing it here keeps it off the page's start.
            auto* output = new GstAudioOutput();
            auto& hh = host();
            audio_loop(*receiver, *output, *playing, *hh.bridge, hh.main_window, hh.monotonic_clock,
                       [](const std::string& text) {
                           std::fprintf(stderr, "adhan audio error: %s\n", text.c_str());
                           std::fflush(stderr);
                       });
        }).detach();
    } catch (const std::system_error& e) {
        return std::string("spawn audio thread: ") + e.what();
    }

    h.cancels = new RecitationCancels();
    h.commands = new CommandContext{*h.state, *h.cancels, h.wall_clock, h.main_window, h.tray, resources};
    auto* recitation_http = new CurlHttpClient(options_for(recitation_server()));
    h.commands->recitations = new RecitationDeps{recitations_dir(), recitation_server(), *recitation_http, *h.bridge};

    auto* notifier = new DesktopNotifier();
    register_notification_services(*notifier);
    register_autostart_services();
    register_dialog_services();
    auto* deps = new SchedulerDeps{*h.state, h.wall_clock, *notifier, *h.bridge, h.main_window, resources};
    try {
        std::thread([deps] {
            name_thread("adhan-scheduler");
            scheduler_loop(*deps);
        }).detach();
    } catch (const std::system_error& e) {
        return std::string("spawn scheduler thread: ") + e.what();
    }

    try {
        h.tray.attach(create_host_tray(h.state->audio_tx).release());
    } catch (const std::exception& e) {
        return std::string("error while running Noravel: ") + e.what();
    }

    if (std::find(args.begin(), args.end(), kHiddenFlag) == args.end()) show_main_window();
    return std::nullopt;
}

// Every launch arrives here, the first one locally and each later one from its own
// process: a later launch only brings the window forward, whatever it was given.
int on_command_line(GApplication* app, GApplicationCommandLine* command_line, gpointer) {
    auto& h = host();
    if (h.started) {
        show_main_window();
        return 0;
    }
    h.started = true;
    int argc = 0;
    char** argv = g_application_command_line_get_arguments(command_line, &argc);
    std::vector<std::string> args(argv, argv + argc);
    g_strfreev(argv);

    const bool automation = std::find(args.begin(), args.end(), kAutomationFlag) != args.end();
    create_main_window(GTK_APPLICATION(app), automation);
    if (auto error = setup_host(args)) fail_start(*error);
    return 0;
}

// Re-activation through the desktop (e.g. D-Bus activation) also brings the window forward.
void on_activate(GApplication*, gpointer) {
    if (host().started) show_main_window();
}

bool first_instance_running() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return false;
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", kAppId),
                                                  G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    gboolean owned = FALSE;
    if (reply) {
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
    }
    g_object_unref(bus);
    return owned;
}

}  // namespace

void HostWindow::show() {
    run_on_main([] { show_main_window(); });
}

void HostWindow::set_keep_above(bool above) {
    run_on_main([above] {
        if (GtkWindow* window = host().window) gtk_window_set_keep_above(window, above);
    });
}

void HostTray::attach(TrayIcon* target) {
    std::lock_guard lock(mutex_);
    target_ = target;
}

void HostTray::set_tooltip(const std::string& text) {
    std::lock_guard lock(mutex_);
    if (target_) target_->set_tooltip(text);
}

void show_main_window() {
    GtkWindow* window = host().window;
    if (!window) return;
    gtk_widget_show(GTK_WIDGET(window));
    gtk_window_deiconify(window);
    guint32 timestamp = GDK_CURRENT_TIME;
#ifdef GDK_WINDOWING_X11
    // Launches forwarded over D-Bus carry no user timestamp; a fresh server time keeps
    // focus-stealing prevention from leaving the window behind.
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
    if (gdk_window && GDK_IS_X11_WINDOW(gdk_window)) timestamp = gdk_x11_get_server_time(gdk_window);
#endif
    gtk_window_present_with_time(window, timestamp);
}

GtkApplication* host_application() { return host().app; }

GtkWindow* host_main_window() { return host().window; }

int run_host(int argc, char** argv) {
    auto& h = host();
    h.bridge = new PageBridge(run_command);
    h.bridge->set_async_commands(run_async_command);
    g_set_prgname(kAppId);
    g_set_application_name(kProductName);

    h.app = gtk_application_new(kAppId, G_APPLICATION_HANDLES_COMMAND_LINE);
    g_signal_connect(h.app, "command-line", G_CALLBACK(on_command_line), nullptr);
    g_signal_connect(h.app, "activate", G_CALLBACK(on_activate), nullptr);

    // Registering as the first instance runs GTK's start-up, which aborts without a display;
    // check first so the failure gets our message. A later launch needs no display.
    if (!gtk_init_check(nullptr, nullptr) && !first_instance_running()) {
        fail_start("error while running Noravel: cannot open display");
    }
    GError* error = nullptr;
    if (!g_application_register(G_APPLICATION(h.app), nullptr, &error)) {
        fail_start(std::string("error while running Noravel: ") + (error ? error->message : "registration failed"));
    }
    // Ctrl+C or a polite kill ends the run like the tray's quit item.
    for (int signal_number : {SIGINT, SIGTERM}) {
        g_unix_signal_add(signal_number, [](gpointer app) -> gboolean {
            g_application_quit(G_APPLICATION(app));
            return G_SOURCE_CONTINUE;
        }, h.app);
    }
    const int status = g_application_run(G_APPLICATION(h.app), argc, argv);
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace noravel
