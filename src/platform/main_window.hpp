// The window "main": a GTK window holding the one web view, which only ever shows our page.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <webkit2/webkit2.h>

#include "core/clocks.hpp"
#include "core/ports.hpp"
#include "core/web_process_restarts.hpp"
#include "platform/gobject_ptr.hpp"

namespace noravel {

class PageBridge;

class AppWindow final : public MainWindow {
public:
    // Main thread. Builds the window, hidden, with its view loading the page through `bridge`.
    // `automation` lets WebKitWebDriver drive this view (end-to-end tests); `sandbox` runs its
    // web process in WebKit's bubblewrap sandbox.
    AppWindow(GtkApplication* app, PageBridge& bridge, bool automation, bool sandbox = false);
    ~AppWindow() override;
    AppWindow(const AppWindow&) = delete;
    AppWindow& operator=(const AppWindow&) = delete;

    // Main thread.
    GtkWindow* gtk_window() const { return window_; }
    WebKitWebView* web_view() const { return view_; }
    void present();  // show, un-minimize and focus
    void hide();
    void release_keep_above();
    // Called once when the page fails to start: its web process died before the page was
    // ever ready, or kStartLimitSeconds passed without even its document loaded. True when
    // the host deals with it (restarts); false lets a dead process load again as after a crash.
    static constexpr guint kStartLimitSeconds = 15;
    void set_on_start_failed(std::function<bool(const std::string& why)> handler) {
        on_start_failed_ = std::move(handler);
    }
    // Called after a close request has hidden the window.
    void set_on_close(std::function<void()> on_close) { on_close_ = std::move(on_close); }
    // Prints the page through the system's print dialog, on A4 portrait unless the user picks
    // otherwise; `done` learns whether the user printed. With --automation and
    // NORAVEL_PRINT_TO_FILE set, writes that PDF instead and answers once it is written.
    void print_page(std::function<void(bool printed)> done);

    // Any thread: the work hops to the main thread and is dropped once the window is gone.
    void show() override;
    void set_keep_above(bool above) override;

private:
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
    static void on_retry(GtkButton*, gpointer self);
    // Loads the page again, in the view (main thread).
    void reload_page();
    void show_error_page();
    GtkWidget* make_error_page();
    static void on_print_finished(WebKitPrintOperation*, gpointer self);
    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession*, gpointer self);
    static WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer self);

    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);

    PageBridge& bridge_;
    std::function<void()> on_close_;
    std::function<bool(const std::string&)> on_start_failed_;
    bool page_was_ready_ = false;
    bool document_loaded_ = false;
    guint start_timer_ = 0;
    // Reports a failed start once; true when the host took it over.
    bool start_failed(const std::string& why);
    GObjectPtr<WebKitWebContext> context_;
    GtkWindow* window_ = nullptr;  // owned by GTK's toplevel list until destroyed here
    // Widgets belong to the window they are packed in and go with it.
    WebKitWebView* view_ = nullptr;
    GtkStack* pages_ = nullptr;   // the view, or the error page after repeated crashes
    GtkWidget* retry_ = nullptr;  // the error page's button
    SteadyMonotonicClock clock_;
    WebProcessRestarts restarts_{clock_};
    guint reload_timer_ = 0;
    bool automation_ = false;
    // The choices of the last print dialog (printer, copies), offered again by the next.
    GObjectPtr<GtkPrintSettings> print_settings_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace noravel
