// The window "main": a GTK window holding the one web view, which only ever shows our page.
#pragma once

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

    // Any thread: the work hops to the main thread and is dropped once the window is gone.
    void show() override;
    void set_keep_above(bool above) override;

private:
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession*, gpointer self);
    static WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer self);

    PageBridge& bridge_;
    GObjectPtr<WebKitWebContext> context_;
    GtkWindow* window_ = nullptr;  // owned by GTK's toplevel list until destroyed here
    WebKitWebView* view_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace noravel
