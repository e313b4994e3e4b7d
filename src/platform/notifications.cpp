#include "platform/notifications.hpp"
#include "platform/user_data.hpp"

#include <libnotify/notify.h>
#include <pthread.h>

#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include "core/log.hpp"
#include "platform/main_thread.hpp"
#include "platform/shell_services.hpp"

namespace noravel {

struct DesktopNotifier::Queue {
    struct Item {
        std::string title, body, url;
    };
    std::mutex mutex;
    std::deque<Item> items;
    bool stopping = false;
    GMainContext* context = nullptr;  // the worker's; set before the worker starts
    ClickHandler on_click;
};

namespace {

constexpr const char* kDefaultAction = "default";

void on_default_action(NotifyNotification* n, char*, gpointer data) {
    const auto* url = static_cast<const std::string*>(data);
    auto* q = static_cast<DesktopNotifier::Queue*>(g_object_get_data(G_OBJECT(n), "noravel-queue"));
    if (q == nullptr || !q->on_click) return;
    log_debug("notification clicked: " + *url);
    run_on_main([handler = q->on_click, url = *url] { handler(url); });
}

void show_one(DesktopNotifier::Queue& q, const DesktopNotifier::Queue::Item& item) {
    NotifyNotification* n = notify_notification_new(item.title.c_str(), item.body.c_str(), "com.kelvadro.noravel");
    notify_notification_set_app_name(n, "Noravel");
    notify_notification_set_hint(n, "desktop-entry", g_variant_new_string("com.kelvadro.noravel"));
    if (!item.url.empty()) {
        g_object_set_data(G_OBJECT(n), "noravel-queue", &q);
        notify_notification_add_action(n, kDefaultAction, "فتح", on_default_action,
                                       to_user_data(std::make_unique<std::string>(item.url)),
                                       delete_user_data<std::string>);
    }
    GError* error = nullptr;
    if (!notify_notification_show(n, &error)) {
        log_warning(std::string("notification failed: ") + (error ? error->message : "unknown error"));
        g_clear_error(&error);
        g_object_unref(n);
        return;
    }
    if (item.url.empty()) {
        g_object_unref(n);
        return;
    }
    // A clickable notification lives until the server closes it: its action is wired to it.
    g_signal_connect(n, "closed", G_CALLBACK(+[](NotifyNotification* closed, gpointer) { g_object_unref(closed); }),
                     nullptr);
}

// Runs on the worker's main loop: shows everything queued so far.
gboolean drain(gpointer data) {
    auto& q = *static_cast<DesktopNotifier::Queue*>(data);
    static bool initialised = false;
    for (;;) {
        DesktopNotifier::Queue::Item next;
        {
            std::lock_guard lock(q.mutex);
            if (q.stopping || q.items.empty()) break;
            next = std::move(q.items.front());
            q.items.pop_front();
        }
        if (!initialised) {
            initialised = notify_init("Noravel");
            if (!initialised) log_warning("notifications unavailable: libnotify did not start");
        }
        if (initialised) show_one(q, next);
    }
    return G_SOURCE_REMOVE;
}

void worker(const std::shared_ptr<DesktopNotifier::Queue>& q) {
    pthread_setname_np(pthread_self(), "notifications");
    // libnotify's proxy delivers its signals (closed, action invoked) to the context current
    // when it is created; keep them on this thread's loop, away from the GTK main loop.
    g_main_context_push_thread_default(q->context);
    for (;;) {
        {
            std::lock_guard lock(q->mutex);
            if (q->stopping) break;
        }
        g_main_context_iteration(q->context, TRUE);
    }
    g_main_context_pop_thread_default(q->context);
}

}  // namespace

DesktopNotifier::DesktopNotifier(ClickHandler on_click) : queue_(std::make_shared<Queue>()) {
    queue_->context = g_main_context_new();  // kept for the life of the process, like the worker
    queue_->on_click = std::move(on_click);
    // Detached: the worker may sit in a call to a silent server when we go away.
    std::thread(worker, queue_).detach();
}

DesktopNotifier::~DesktopNotifier() {
    {
        std::lock_guard lock(queue_->mutex);
        queue_->stopping = true;
    }
    g_main_context_wakeup(queue_->context);
}

void DesktopNotifier::notify(const std::string& title, const std::string& body, const std::string& url) {
    {
        std::lock_guard lock(queue_->mutex);
        if (queue_->stopping) return;
        if (queue_->items.size() >= kMaxQueued) {
            queue_->items.pop_front();
            log_warning("notification dropped: too many waiting for the notification server");
        }
        queue_->items.push_back(Queue::Item{title, body, url});
    }
    g_main_context_invoke_full(queue_->context, G_PRIORITY_DEFAULT, drain, queue_.get(), nullptr);
}

void register_notification_services(Notifier& notifier) {
    register_shell_service("notification:is_permission_granted",
                           [](const nlohmann::json&, ShellReply reply) { reply.resolve(true); });
    register_shell_service("notification:request_permission",
                           [](const nlohmann::json&, ShellReply reply) { reply.resolve("granted"); });
    register_shell_service("notification:notify", [&notifier](const nlohmann::json& args, ShellReply reply) {
        auto text = [&](const char* key) -> std::string {
            if (!args.is_object() || !args.contains(key) || args[key].is_null()) return {};
            if (!args[key].is_string()) throw std::invalid_argument(std::string("`") + key + "` is not a string");
            return args[key].get<std::string>();
        };
        std::string title = text("title");
        std::string body = text("body");
        if (title.empty() && body.empty()) throw std::invalid_argument("missing `title`");
        notifier.notify(title, body, "");
        reply.resolve(nullptr);
    });
}

}  // namespace noravel
