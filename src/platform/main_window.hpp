// The window "main": a GTK window holding the one web view, which only ever shows our page.
#pragma once

#include <functional>
#include <memory>

#include <webkit2/webkit2.h>

#include "core/ports.hpp"
#include "platform/gobject_ptr.hpp"

namespace noravel {

class PageBridge;

class AppWindow final : public MainWindow {
public:
    // Main thread. Builds the window, hidden, with its view loading the page through `bridge`.
    // `automation` lets WebKitWebDriver drive this view (end-to-end tests).
    AppWindow(GtkApplication* app, PageBridge& bridge, bool automation);
    ~AppWindow() override;
    AppWindow(const AppWindow&) = delete;
    AppWindow& operator=(const AppWindow&) = delete;

    // Main thread.
    GtkWindow* gtk_window() const { return window_; }
    void present();  // show, un-minimize and focus
    void hide();
    void release_keep_above();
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
    static void on_print_finished(WebKitPrintOperation*, gpointer self);
    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession*, gpointer self);
    static WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer self);

    PageBridge& bridge_;
    GObjectPtr<WebKitWebContext> context_;
    GtkWindow* window_ = nullptr;  // owned by GTK's toplevel list until destroyed here
    WebKitWebView* view_ = nullptr;
    bool automation_ = false;
    // The choices of the last print dialog (printer, copies), offered again by the next.
    GObjectPtr<GtkPrintSettings> print_settings_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace noravel
