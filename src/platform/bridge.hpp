// The page bridge: window.__NORAVEL__ injected at document start, commands and shell-service
// calls answered through a script message handler with reply, and host events delivered
// once the page has said it is ready.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/ports.hpp"
#include "platform/shell_services.hpp"

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace noravel {

// One command's answer: `text` is the JSON result when ok, else the error string.
struct CommandAnswer {
    bool ok = false;
    std::string text;
};

// Runs an application command by name with its argument object as JSON text.
using CommandRunner = std::function<CommandAnswer(std::string_view name, std::string_view args_json)>;

// Takes a command that answers later: true when `name` is one; `reply` is then called
// once, from any thread.
using AsyncCommandRunner =
    std::function<bool(std::string_view name, std::string_view args_json, std::function<void(CommandAnswer)> reply)>;

// The envelope the injected script turns into a resolved or rejected promise.
std::string reply_envelope(bool ok, std::string_view json_value_or_error);

// Source of the script injected into the page's top frame at document start.
const char* bridge_script();

class PageBridge final : public EventEmitter {
public:
    // Events held back for a page that is not ready yet; the oldest go first beyond this.
    static constexpr std::size_t kMaxPendingEvents = 1000;

    explicit PageBridge(CommandRunner commands);

    // Adds the bridge script and the message handler to `manager` (before the view exists).
    void install(WebKitUserContentManager* manager);
    // The one view whose page may talk to the host (main thread).
    void attach(WebKitWebView* view);
    // Commands tried before the synchronous ones (main thread, before the page loads).
    void set_async_commands(AsyncCommandRunner runner);
    // The shell services the page's plugin calls reach (main thread, before the page loads);
    // they must outlive the bridge's use of them.
    void set_shell_services(const ShellServices* services) { services_ = services; }
    // Where event scripts go instead of the view (main thread; for tests of the delivery order).
    void set_script_runner(std::function<void(const std::string& script)> runner);

    // Any thread. Delivered on the main thread, in order, once the page is ready.
    void emit(const std::string& name, const nlohmann::ordered_json& payload) override;

    // Called on the main thread each time a page says it is ready (the window watches its start).
    void set_on_ready(std::function<void()> on_ready) { on_ready_ = std::move(on_ready); }

    // Main thread: the page's listeners are in place / a new document replaces the page.
    void page_ready();
    void page_reset();

    // Main thread: one message from the page (JSON text) → the reply envelope, through `answer`.
    void handle_message(std::string_view message, std::function<void(std::string envelope)> answer);

private:
    void schedule_flush();
    void flush();

    CommandRunner commands_;
    std::function<void()> on_ready_;
    AsyncCommandRunner async_commands_;
    const ShellServices* services_ = nullptr;
    WebKitWebView* view_ = nullptr;  // the window's, which outlives the bridge's use of it
    std::function<void(const std::string&)> runner_;
    std::mutex mutex_;
    std::deque<std::string> pending_;  // scripts to evaluate
    bool ready_ = false;
    bool flush_scheduled_ = false;
};

}  // namespace noravel
