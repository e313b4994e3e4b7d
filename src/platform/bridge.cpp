#include "platform/bridge.hpp"

#include <jsc/jsc.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "core/best_effort.hpp"
#include "core/log.hpp"
#include "core/strict_json.hpp"
#include "platform/gobject_ptr.hpp"
#include "platform/main_thread.hpp"
#include "platform/page_server.hpp"
#include "platform/shell_services.hpp"

namespace noravel {

namespace {

constexpr const char* kHandlerName = "noravel";

// Strings from the system (paths, error texts) may not be valid UTF-8: never let that throw.
template <class Json>
std::string to_json_text(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The page sees window.__NORAVEL__ before any of its own scripts run. Answers arrive as
// an envelope so that a failure rejects with the host's plain string.
constexpr const char* kBridgeScript = R"JS((() => {
  if (window.__NORAVEL__ || !window.webkit || !window.webkit.messageHandlers || !window.webkit.messageHandlers.noravel) return;
  const handler = window.webkit.messageHandlers.noravel;
  const post = (message) =>
    handler.postMessage(JSON.stringify(message)).then(
      (text) => {
        const answer = JSON.parse(text);
        if (answer.ok) return answer.value;
        throw answer.error;
      },
      (error) => { throw typeof error === "string" ? error : String((error && error.message) || error); });
  const call = (kind, name, args) => {
    try {
      return post({ kind, name: String(name), args: JSON.stringify(args === undefined || args === null ? {} : args) });
    } catch (error) {
      return Promise.reject(String((error && error.message) || error));
    }
  };
  const listeners = new Map();
  const bridge = {
    invoke: (command, args) => call("invoke", command, args),
    plugin: (name, args) => call("plugin", name, args),
    listen(event, handler) {
      const key = String(event);
      if (!listeners.has(key)) listeners.set(key, new Set());
      const entry = (payload) => handler(payload);
      listeners.get(key).add(entry);
      return () => { const set = listeners.get(key); if (set) set.delete(entry); };
    },
    ready() { post({ kind: "ready", at: performance.now() }).catch(() => {}); },
    __emit(event, payload) {
      const set = listeners.get(event);
      if (!set) return;
      for (const entry of [...set]) {
        try { entry(payload); } catch (error) { console.error(error); }
      }
    },
  };
  Object.defineProperty(window, "__NORAVEL__", { value: Object.freeze(bridge), enumerable: false, configurable: false, writable: false });
})();
)JS";

class EnvelopeSink final : public ShellReplySink {
public:
    explicit EnvelopeSink(std::function<void(std::string)> answer) : answer_(std::move(answer)) {}
    void answer(bool ok, nlohmann::json value, std::string error) override {
        std::string envelope = ok ? reply_envelope(true, to_json_text(value)) : reply_envelope(false, error);
        run_on_main([answer = answer_, envelope = std::move(envelope)] { answer(envelope); });
    }

private:
    std::function<void(std::string)> answer_;
};

bool from_own_page(WebKitWebView* view) {
    const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
    const std::string_view origin = kPageOrigin;
    return uri && std::string_view(uri).substr(0, origin.size() + 1) == std::string(origin) + "/";
}

// The page's promise for one message, held until the host answers it.
struct PendingReply {
    struct ReplyUnref {
        void operator()(WebKitScriptMessageReply* reply) const { webkit_script_message_reply_unref(reply); }
    };
    GObjectPtr<JSCContext> context;
    std::unique_ptr<WebKitScriptMessageReply, ReplyUnref> reply;
};

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
    auto* bridge = static_cast<PageBridge*>(data);
    auto pending = std::make_shared<PendingReply>(PendingReply{
        GObjectPtr<JSCContext>(JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))),
        std::unique_ptr<WebKitScriptMessageReply, PendingReply::ReplyUnref>(webkit_script_message_reply_ref(reply))});
    // Called on the main thread, once; the references go there too, whichever thread drops
    // the last copy of this function.
    auto answer = [pending](const std::string& envelope) {
        if (!pending->reply) return;
        g_autoptr(JSCValue) result = jsc_value_new_string(pending->context.get(), envelope.c_str());
        webkit_script_message_reply_return_value(pending->reply.get(), result);
        pending->reply.reset();
        pending->context.reset();
    };
    std::string message;
    if (jsc_value_is_string(value)) {
        g_autofree char* text = jsc_value_to_string(value);
        message = text ? text : "";
    }
    bridge->handle_message(message, std::move(answer));
    return TRUE;
}

}  // namespace

std::string reply_envelope(bool ok, std::string_view json_value_or_error) {
    if (ok) return "{\"ok\":true,\"value\":" + std::string(json_value_or_error) + "}";
    return "{\"ok\":false,\"error\":" + to_json_text(nlohmann::json(std::string(json_value_or_error))) + "}";
}

const char* bridge_script() { return kBridgeScript; }

PageBridge::PageBridge(CommandRunner commands) : commands_(std::move(commands)) {}

void PageBridge::install(WebKitUserContentManager* manager) {
    const char* allow[] = {"noravel://app/*", nullptr};
    g_autoptr(WebKitUserScript) script =
        webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName, nullptr);
    g_signal_connect(manager, "script-message-with-reply-received::noravel", G_CALLBACK(on_message), this);
}

void PageBridge::attach(WebKitWebView* view) { view_ = view; }

void PageBridge::set_async_commands(AsyncCommandRunner runner) { async_commands_ = std::move(runner); }

void PageBridge::set_script_runner(std::function<void(const std::string& script)> runner) {
    runner_ = std::move(runner);
}

void PageBridge::handle_message(std::string_view message, std::function<void(std::string envelope)> answer) {
    const LogAreaScope area(LogArea::bridge);
    // Only our own page may reach the host, whatever else the view might show.
    if (!from_own_page(view_)) {
        log_warning("bridge: a message from a page other than ours was refused");
        answer(reply_envelope(false, "forbidden"));
        return;
    }
    nlohmann::json request;
    try {
        request = nlohmann::json::parse(message);
    } catch (const std::exception& e) {
        warn_failed("bridge: reading a request", e.what());
        answer(reply_envelope(false, "invalid request"));
        return;
    }
    const auto kind = request.is_object() ? request.value("kind", std::string()) : std::string();
    const bool named = request.is_object() && request.contains("name") && request["name"].is_string() &&
                       request.contains("args") && request["args"].is_string();
    if (kind == "ready") {
        // The page's own share of the start-up, for the start-up benchmark.
        if (request.contains("at") && request["at"].is_number())
            log_debug("page ready " + std::to_string(request["at"].get<double>()) + " ms after navigation start");
        page_ready();
        answer(reply_envelope(true, "null"));
        return;
    }
    if (!named || (kind != "invoke" && kind != "plugin")) {
        log_warning("bridge: a request of unknown shape was refused");
        answer(reply_envelope(false, "invalid request"));
        return;
    }
    const std::string name = request["name"].get<std::string>();
    const std::string args = request["args"].get<std::string>();
    if (kind == "invoke" && async_commands_) {
        auto reply = [answer](const CommandAnswer& result) {
            run_on_main([answer, envelope = reply_envelope(result.ok, result.text)] { answer(envelope); });
        };
        if (async_commands_(name, args, std::move(reply))) return;
    }
    if (kind == "invoke") {
        CommandAnswer result;
        try {
            result = commands_(name, args);
        } catch (const std::exception& e) {
            warn_failed("command " + name.substr(0, 64), e.what());
            result = {false, e.what()};
        }
        answer(reply_envelope(result.ok, result.text));
        return;
    }
    ShellReply reply(std::make_shared<EnvelopeSink>(std::move(answer)));
    if (!services_) {
        reply.reject("unknown shell service: " + echo_text(name));
        return;
    }
    services_->call(name, std::string_view(args), std::move(reply));
}

void PageBridge::emit(const std::string& name, const nlohmann::ordered_json& payload) {
    std::string script = "window.__NORAVEL__&&window.__NORAVEL__.__emit(" + to_json_text(nlohmann::json(name)) + "," +
                         to_json_text(payload) + ")";
    bool schedule = false;
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(script));
        if (pending_.size() > kMaxPendingEvents) {
            pending_.pop_front();
            log_warning("bridge: the page is not listening; its oldest waiting event was dropped");
        }
        schedule = ready_ && !flush_scheduled_;
        if (schedule) flush_scheduled_ = true;
    }
    if (schedule) schedule_flush();
}

void PageBridge::page_ready() {
    {
        std::lock_guard lock(mutex_);
        ready_ = true;
        flush_scheduled_ = true;
    }
    schedule_flush();
    if (on_ready_) on_ready_();
}

void PageBridge::page_reset() {
    std::lock_guard lock(mutex_);
    ready_ = false;
}

void PageBridge::schedule_flush() {
    // Always through the queue, so events keep their order across threads.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            static_cast<PageBridge*>(data)->flush();
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
}

void PageBridge::flush() {
    std::deque<std::string> scripts;
    {
        std::lock_guard lock(mutex_);
        flush_scheduled_ = false;
        if (!ready_) return;
        scripts.swap(pending_);
    }
    for (const auto& script : scripts) {
        if (runner_) {
            runner_(script);
            continue;
        }
        if (!view_) continue;
        webkit_web_view_evaluate_javascript(
            view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
            [](GObject* view, GAsyncResult* result, gpointer) {
                g_autoptr(GError) error = nullptr;
                g_autoptr(JSCValue) value =
                    webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
                if (error != nullptr) warn_failed("bridge: delivering an event to the page", error->message);
            },
            nullptr);
    }
}

}  // namespace noravel
