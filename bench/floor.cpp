// The floor of the idle benchmark: a bare GTK 3 window with one WebKitGTK view, set up with the
// app's own web settings (see src/platform/main_window.cpp), showing a static page served from a
// secure custom scheme. Whatever the app costs above this program is the app's own cost.
//
//   floor [--ticker] [--hidden] DATA_DIR CACHE_DIR
//
// --ticker  the page changes one text node every second (the app's countdown, at its floor)
// --hidden  the window is never shown (the app started at login)
// Prints "ready <ms>" once the page's load event ran, <ms> being the page's own time from
// navigation start (performance.now()).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* kStaticPage = R"HTML(<!doctype html>
<html lang="ar" dir="rtl"><head><meta charset="utf-8"><title>floor</title>
<style>body{margin:0;font:16px sans-serif;background:#123;color:#eee}
#countdown{display:block;width:12em;height:2em;contain:strict;font-variant-numeric:tabular-nums}</style>
</head><body><h1>نورافل</h1><p>الفجر ٤:٥٠ · الظهر ١٢:١٥ · العصر ٣:٣٠</p><span id="countdown">--:--:--</span>
<script>
addEventListener("load", () => {
  window.webkit.messageHandlers.floor.postMessage(String(performance.now()));
  if (!TICKER) return;
  const node = document.getElementById("countdown").firstChild;
  let n = 0;
  setInterval(() => { n += 1; node.data = String(36000 - n); }, 1000);
});
</script></body></html>)HTML";

std::string g_page;

void serve(WebKitURISchemeRequest* request, gpointer) {
    GInputStream* body = g_memory_input_stream_new_from_data(g_strdup(g_page.c_str()), -1, g_free);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(body, static_cast<gint64>(g_page.size()));
    webkit_uri_scheme_response_set_content_type(response, "text/html; charset=utf-8");
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(body);
}

void on_ready(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    char* text = jsc_value_to_string(value);
    std::printf("ready %s\n", text);
    std::fflush(stdout);
    g_free(text);
}

}  // namespace

int main(int argc, char** argv) {
    bool ticker = false, hidden = false;
    const char* dirs[2] = {nullptr, nullptr};
    int ndirs = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--ticker") == 0) ticker = true;
        else if (std::strcmp(argv[i], "--hidden") == 0) hidden = true;
        else if (ndirs < 2) dirs[ndirs++] = argv[i];
    }
    if (ndirs != 2) {
        std::fprintf(stderr, "usage: floor [--ticker] [--hidden] DATA_DIR CACHE_DIR\n");
        return 2;
    }
    // The app switches WebKit's memory-pressure monitor off before its first web context; the
    // floor runs under the same setting, unless NORAVEL_WEBKIT_MEMORY_MONITOR=1 keeps it for both.
    if (const char* keep = g_getenv("NORAVEL_WEBKIT_MEMORY_MONITOR"); !keep || std::strcmp(keep, "1") != 0)
        g_setenv("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1", FALSE);
    g_page = kStaticPage;
    g_page.replace(g_page.find("TICKER"), 6, ticker ? "true" : "false");
    gtk_init(&argc, &argv);

    // The app's web setup: persistent data manager, document-viewer cache, a secure scheme,
    // a user content manager with a message handler, and the same WebKitSettings.
    WebKitWebsiteDataManager* data =
        webkit_website_data_manager_new("base-data-directory", dirs[0], "base-cache-directory", dirs[1], nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    webkit_web_context_register_uri_scheme(context, "floor", serve, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "floor");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "floor");

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    g_signal_connect(content, "script-message-received::floor", G_CALLBACK(on_ready), nullptr);
    webkit_user_content_manager_register_script_message_handler(content, "floor");

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 460, 780);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                              content, "settings", settings, nullptr));
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show(GTK_WIDGET(view));
    webkit_web_view_load_uri(view, "floor://page/index.html");
    if (!hidden) gtk_widget_show(window);
    gtk_main();
    return 0;
}
