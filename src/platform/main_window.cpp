#include "platform/main_window.hpp"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/log.hpp"
#include "platform/app_config.hpp"
#include "platform/app_paths.hpp"
#include "platform/bridge.hpp"
#include "platform/main_thread.hpp"
#include "platform/page_server.hpp"
#include "platform/user_data.hpp"

namespace noravel {

namespace {

constexpr const char* kWindowTitle = "نورافل";
constexpr int kWindowWidth = 460;
constexpr int kWindowHeight = 780;
constexpr int kMinWidth = 380;
constexpr int kMinHeight = 600;
// The name "Print to File" offers for the PDF.
constexpr const char* kPrintFileName = "مواقيت الصلاة";
// With --automation only: printing writes a PDF to this absolute path, without a dialog.
constexpr const char* kPrintToFileVariable = "NORAVEL_PRINT_TO_FILE";

bool is_page_url(const char* uri) {
    const std::string prefix = std::string(kPageOrigin) + "/";
    return uri && std::string_view(uri).substr(0, prefix.size()) == prefix;
}

void open_externally(GtkWindow* parent, const char* uri) {
    if (!uri) return;
    const std::string_view u(uri);
    if (u.rfind("https://", 0) == 0 || u.rfind("http://", 0) == 0 || u.rfind("mailto:", 0) == 0) {
        gtk_show_uri_on_window(parent, uri, GDK_CURRENT_TIME, nullptr);
    }
}

GObjectPtr<WebKitWebsiteDataManager> make_data_manager() {
    const auto data_dir = app_data_dir();
    const auto cache_dir = app_cache_dir();
    if (!data_dir || !cache_dir)
        return GObjectPtr<WebKitWebsiteDataManager>(webkit_website_data_manager_new_ephemeral());
    const std::string web_data = (*data_dir / "webview").string();
    const std::string web_cache = (*cache_dir / "webview").string();
    return GObjectPtr<WebKitWebsiteDataManager>(webkit_website_data_manager_new(
        "base-data-directory", web_data.c_str(), "base-cache-directory", web_cache.c_str(), nullptr));
}

GObjectPtr<WebKitSettings> make_settings() {
    GObjectPtr<WebKitSettings> settings(webkit_settings_new());
    webkit_settings_set_hardware_acceleration_policy(settings.get(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_media_playback_requires_user_gesture(settings.get(), FALSE);
    webkit_settings_set_enable_developer_extras(settings.get(), FALSE);
    // The page writes the clipboard on a click («نسخ الآية»), which needs no permission; it
    // never reads it, so scripts get no access of their own.
    webkit_settings_set_javascript_can_access_clipboard(settings.get(), FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings.get(), FALSE);
    return settings;
}

constexpr const char* kErrorTitle = "تعذّر عرض الواجهة";
constexpr const char* kErrorBody = "توقفت الواجهة عن العمل مرات عدة.\nمواعيد الصلاة باقية وسيُرفع الأذان في وقته.";
constexpr const char* kRetryLabel = "إعادة المحاولة";

GtkWidget* label(const char* text, const char* css_class) {
    GtkWidget* widget = gtk_label_new(text);
    gtk_label_set_line_wrap(GTK_LABEL(widget), TRUE);
    gtk_label_set_justify(GTK_LABEL(widget), GTK_JUSTIFY_CENTER);
    gtk_label_set_max_width_chars(GTK_LABEL(widget), 32);
    gtk_style_context_add_class(gtk_widget_get_style_context(widget), css_class);
    return widget;
}

// GTK's printer that writes files, under the name its file backend gives it in this language.
const char* file_printer_name() { return g_dgettext("gtk30", "Print to File"); }

}  // namespace

// Shown in the window instead of the page once its web process keeps dying; drawn by GTK
// itself, so it needs no web process to show.
GtkWidget* AppWindow::make_error_page() {
    static const char* css =
        ".noravel-error { background: #10243a; }"
        ".noravel-error-title { color: #f3efe4; font-size: 20px; font-weight: bold; }"
        ".noravel-error-body { color: #c9d3de; font-size: 15px; }"
        ".noravel-error button { padding: 8px 28px; font-size: 15px; }";
    GObjectPtr<GtkCssProvider> provider(gtk_css_provider_new());
    gtk_css_provider_load_from_data(provider.get(), css, -1, nullptr);

    GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 18);
    gtk_widget_set_direction(page, GTK_TEXT_DIR_RTL);
    gtk_widget_set_valign(page, GTK_ALIGN_FILL);
    gtk_widget_set_halign(page, GTK_ALIGN_FILL);
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 18);
    gtk_widget_set_valign(column, GTK_ALIGN_CENTER);
    gtk_widget_set_halign(column, GTK_ALIGN_CENTER);
    gtk_widget_set_vexpand(column, TRUE);
    gtk_widget_set_margin_start(column, 32);
    gtk_widget_set_margin_end(column, 32);
    gtk_box_pack_start(GTK_BOX(column), label(kErrorTitle, "noravel-error-title"), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), label(kErrorBody, "noravel-error-body"), FALSE, FALSE, 0);
    retry_ = gtk_button_new_with_label(kRetryLabel);
    gtk_widget_set_halign(retry_, GTK_ALIGN_CENTER);
    gtk_widget_set_margin_top(retry_, 8);
    g_signal_connect(retry_, "clicked", G_CALLBACK(on_retry), this);
    gtk_box_pack_start(GTK_BOX(column), retry_, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(page), column, TRUE, TRUE, 0);
    gtk_style_context_add_class(gtk_widget_get_style_context(page), "noravel-error");
    // Its own class names: the rule touches nothing else on the screen.
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider.get()),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    return page;
}

AppWindow::AppWindow(GtkApplication* app, PageBridge& bridge, bool automation, bool sandbox)
    : bridge_(bridge), automation_(automation) {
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
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), this);
    window_ = GTK_WINDOW(window);

    const auto data = make_data_manager();
    context_.reset(webkit_web_context_new_with_website_data_manager(data.get()));
    // Before the context starts its first web process, as WebKit requires.
    webkit_web_context_set_sandbox_enabled(context_.get(), sandbox ? TRUE : FALSE);
    // One local page: no need to keep pages of other sites around.
    webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    register_page_schemes(context_.get(), recitations_dir());
    if (automation) {
        webkit_web_context_set_automation_allowed(context_.get(), TRUE);
        g_signal_connect(context_.get(), "automation-started", G_CALLBACK(on_automation_started), this);
    }

    GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
    bridge_.install(content.get());
    const auto settings = make_settings();
    // By default the engine refuses sound that a click did not start; the recitation player
    // also starts it after reading a downloaded file, from media keys and from its own events.
    GObjectPtr<WebKitWebsitePolicies> policies(
        webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "user-content-manager",
                                         content.get(), "settings", settings.get(), "website-policies", policies.get(),
                                         "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
    bridge_.attach(view_);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
    pages_ = GTK_STACK(gtk_stack_new());
    gtk_stack_add_named(pages_, GTK_WIDGET(view_), "page");
    gtk_stack_add_named(pages_, make_error_page(), "error");
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(pages_));
    gtk_widget_show_all(GTK_WIDGET(pages_));  // the window itself stays hidden until the host decides
    gtk_stack_set_visible_child_name(pages_, "page");
    bridge_.set_on_ready([this] {
        page_was_ready_ = true;
        if (start_timer_ != 0) g_source_remove(start_timer_);
        start_timer_ = 0;
    });
    start_timer_ = g_timeout_add_seconds(
        kStartLimitSeconds,
        [](gpointer self) -> gboolean {
            auto& window = *static_cast<AppWindow*>(self);
            window.start_timer_ = 0;
            // A document that loaded has a working web process that is only slow to run its
            // scripts (a busy machine), which a restart would not help.
            if (window.document_loaded_) return G_SOURCE_REMOVE;
            window.start_failed("the page was not ready " + std::to_string(kStartLimitSeconds) + " s after the start");
            return G_SOURCE_REMOVE;
        },
        this);
#ifdef NORAVEL_TEST_HOOKS
    // End-to-end tests only (never built into the packages): a web process that dies at
    // once unless the DMA-BUF renderer is off, as on the graphics drivers that leave the
    // window blank.
    if (g_getenv("NORAVEL_TEST_WEB_PROCESS_NEEDS_DMABUF_OFF") && !g_getenv("WEBKIT_DISABLE_DMABUF_RENDERER")) {
        g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer) {
                             if (event == WEBKIT_LOAD_COMMITTED) webkit_web_view_terminate_web_process(view);
                         }),
                         nullptr);
    }
#endif
    webkit_web_view_load_uri(view_, kPageStartUrl);
}

bool AppWindow::start_failed(const std::string& why) {
    if (page_was_ready_ || !on_start_failed_) return false;
    auto handler = std::move(on_start_failed_);
    on_start_failed_ = nullptr;
    return handler(why);
}

AppWindow::~AppWindow() {
    bridge_.set_on_ready(nullptr);
    if (start_timer_ != 0) g_source_remove(start_timer_);
    alive_.reset();
    if (reload_timer_ != 0) g_source_remove(reload_timer_);
    g_signal_handlers_disconnect_by_data(retry_, this);
    g_signal_handlers_disconnect_by_data(context_.get(), this);
    g_signal_handlers_disconnect_by_data(view_, this);
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(GTK_WIDGET(window_));
}

void AppWindow::present() {
    gtk_widget_show(GTK_WIDGET(window_));
    gtk_window_deiconify(window_);
    guint32 timestamp = GDK_CURRENT_TIME;
#ifdef GDK_WINDOWING_X11
    // Launches forwarded over D-Bus carry no user timestamp; a fresh server time keeps
    // focus-stealing prevention from leaving the window behind.
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
    if (gdk_window && GDK_IS_X11_WINDOW(gdk_window)) timestamp = gdk_x11_get_server_time(gdk_window);
#endif
    gtk_window_present_with_time(window_, timestamp);
}

// Closing only hides: the page, its timers and both worker threads keep running.
gboolean AppWindow::on_delete(GtkWidget* window, GdkEvent*, gpointer self) {
    gtk_widget_hide(window);
    if (auto& on_close = static_cast<AppWindow*>(self)->on_close_) on_close();
    return TRUE;
}

void AppWindow::hide() { gtk_widget_hide(GTK_WIDGET(window_)); }

void AppWindow::release_keep_above() { gtk_window_set_keep_above(window_, FALSE); }

void AppWindow::show() {
    run_on_main([this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock()) present();
    });
}

void AppWindow::set_keep_above(bool above) {
    run_on_main([this, above, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock()) gtk_window_set_keep_above(window_, above);
    });
}

// The view only ever shows our own page; links elsewhere open in the user's browser.
gboolean AppWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer self) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        return FALSE;
    }
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_page_url(uri)) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    if (webkit_navigation_action_is_user_gesture(action)) open_externally(static_cast<AppWindow*>(self)->window_, uri);
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

void AppWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    auto& window = *static_cast<AppWindow*>(self);
    if (event == WEBKIT_LOAD_STARTED) window.bridge_.page_reset();
    if (event == WEBKIT_LOAD_FINISHED) window.document_loaded_ = true;
}

void AppWindow::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
    auto& window = *static_cast<AppWindow*>(self);
    window.bridge_.page_reset();
    const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED                 ? "crashed"
                      : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "ran out of memory"
                                                                           : "was ended";
    if (window.start_failed(std::string("the page's web process ") + why + " during the start")) return;
    if (window.reload_timer_ != 0) g_source_remove(window.reload_timer_);
    window.reload_timer_ = 0;
    const auto decision = window.restarts_.crashed();
    if (decision.give_up) {
        log_warning(std::string("the page's web process ") + why + " " +
                    std::to_string(WebProcessRestarts::kCrashLimit) +
                    " times in a short while; showing the error page");
        window.show_error_page();
        return;
    }
    log_warning(std::string("the page's web process ") + why + "; loading the page again in " +
                std::to_string(decision.pause.count()) + " ms");
    window.reload_timer_ = g_timeout_add(
        static_cast<guint>(decision.pause.count()),
        [](gpointer self) -> gboolean {
            auto& window = *static_cast<AppWindow*>(self);
            window.reload_timer_ = 0;
            window.reload_page();
            return G_SOURCE_REMOVE;
        },
        &window);
}

void AppWindow::reload_page() {
    bridge_.page_reset();
    gtk_stack_set_visible_child_name(pages_, "page");
    webkit_web_view_load_uri(view_, kPageStartUrl);
}

void AppWindow::show_error_page() {
    gtk_stack_set_visible_child_name(pages_, "error");
    gtk_widget_grab_focus(retry_);
}

void AppWindow::on_retry(GtkButton*, gpointer self) {
    auto& window = *static_cast<AppWindow*>(self);
    log_warning("loading the page again at the user's request");
    window.restarts_.reset();
    window.reload_page();
}

namespace {

// Answers a print once, whichever of the operation's signals comes first.
struct PrintAnswer {
    std::function<void(bool)> done;
    GObjectPtr<WebKitPrintOperation> operation;  // kept until it has ended
    void operator()(bool printed) {
        operation.reset();
        if (!done) return;
        auto once = std::move(done);
        done = nullptr;
        once(printed);
    }
};
using SharedPrintAnswer = std::shared_ptr<PrintAnswer>;

void delete_print_answer(gpointer data, GClosure*) { delete_user_data<SharedPrintAnswer>(data); }

gboolean run_idle_task(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

}  // namespace

void AppWindow::print_page(std::function<void(bool)> done) {
    GObjectPtr<WebKitPrintOperation> operation(webkit_print_operation_new(view_));
    GObjectPtr<GtkPageSetup> setup(gtk_page_setup_new());
    g_autoptr(GtkPaperSize) a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
    gtk_page_setup_set_paper_size_and_default_margins(setup.get(), a4);
    gtk_page_setup_set_orientation(setup.get(), GTK_PAGE_ORIENTATION_PORTRAIT);
    webkit_print_operation_set_page_setup(operation.get(), setup.get());

    GObjectPtr<GtkPrintSettings> settings(print_settings_ ? gtk_print_settings_copy(print_settings_.get())
                                                          : gtk_print_settings_new());
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_BASENAME, kPrintFileName);
    g_signal_connect(operation.get(), "finished", G_CALLBACK(on_print_finished), this);
    g_signal_connect(operation.get(), "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer) {
                         log_warning(std::string("printing failed: ") + (error ? error->message : "no reason given"));
                     }),
                     nullptr);

    const char* to_file = automation_ ? g_getenv(kPrintToFileVariable) : nullptr;
    if (to_file && g_path_is_absolute(to_file)) {
        gtk_print_settings_set_printer(settings.get(), file_printer_name());
        g_autofree gchar* uri = g_filename_to_uri(to_file, nullptr, nullptr);
        gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
        gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
        webkit_print_operation_set_print_settings(operation.get(), settings.get());
        // Answered once the file is written, or writing failed.
        auto answer = std::make_shared<PrintAnswer>(PrintAnswer{
            std::move(done), GObjectPtr<WebKitPrintOperation>(WEBKIT_PRINT_OPERATION(g_object_ref(operation.get())))});
        g_signal_connect_data(
            operation.get(), "finished",
            G_CALLBACK(+[](WebKitPrintOperation*, gpointer data) { (**static_cast<SharedPrintAnswer*>(data))(true); }),
            to_user_data(std::make_unique<SharedPrintAnswer>(answer)), delete_print_answer, GConnectFlags(0));
        g_signal_connect_data(operation.get(), "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError*, gpointer data) {
                                  (**static_cast<SharedPrintAnswer*>(data))(false);
                              }),
                              to_user_data(std::make_unique<SharedPrintAnswer>(answer)), delete_print_answer,
                              GConnectFlags(0));
        webkit_print_operation_print(operation.get());
        return;
    }
    webkit_print_operation_set_print_settings(operation.get(), settings.get());
    // The dialog runs a loop of its own: first let the page's call return.
    auto task = std::make_unique<std::function<void()>>(
        [this, operation = std::shared_ptr<WebKitPrintOperation>(std::move(operation)), done = std::move(done)] {
            const auto response = webkit_print_operation_run_dialog(operation.get(), window_);
            done(response == WEBKIT_PRINT_OPERATION_RESPONSE_PRINT);
        });
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, run_idle_task, to_user_data(std::move(task)),
                    delete_user_data<std::function<void()>>);
}

void AppWindow::on_print_finished(WebKitPrintOperation* operation, gpointer data) {
    auto* self = static_cast<AppWindow*>(data);
    if (GtkPrintSettings* used = webkit_print_operation_get_print_settings(operation))
        self->print_settings_.reset(gtk_print_settings_copy(used));
}

WebKitWebView* AppWindow::on_automation_create_web_view(WebKitAutomationSession*, gpointer self) {
    return static_cast<AppWindow*>(self)->view_;
}

void AppWindow::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
    g_autoptr(WebKitApplicationInfo) info = webkit_application_info_new();
    webkit_application_info_set_name(info, kProductName);
    unsigned major = 0, minor = 0, micro = 0;
    std::sscanf(kVersion, "%u.%u.%u", &major, &minor, &micro);
    webkit_application_info_set_version(info, major, minor, micro);
    webkit_automation_session_set_application_info(session, info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), self);
}

}  // namespace noravel
