#include "platform/notifications.hpp"

#include <libnotify/notify.h>
#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include "platform/shell_services.hpp"

namespace noravel {

struct DesktopNotifier::Queue {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::pair<std::string, std::string>> items;
    bool stopping = false;
};

namespace {

void show_one(const std::string& title, const std::string& body) {
    NotifyNotification* n = notify_notification_new(title.c_str(), body.c_str(), "com.kelvadro.noravel");
    notify_notification_set_app_name(n, "Noravel");
    notify_notification_set_hint(n, "desktop-entry", g_variant_new_string("com.kelvadro.noravel"));
    notify_notification_show(n, nullptr);  // a failure is of no use to anyone here
    g_object_unref(n);
}

void worker(std::shared_ptr<DesktopNotifier::Queue> q) {
    pthread_setname_np(pthread_self(), "notifications");
    // libnotify's proxy delivers its signals to the context current when it is created;
    // keep them on this thread, away from the GTK main loop.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    bool initialised = false;
    for (;;) {
        std::pair<std::string, std::string> next;
        {
            std::unique_lock lock(q->mutex);
            q->wake.wait(lock, [&] { return q->stopping || !q->items.empty(); });
            if (q->stopping) break;
            next = std::move(q->items.front());
            q->items.pop_front();
        }
        if (!initialised) initialised = notify_init("Noravel");
        if (initialised) show_one(next.first, next.second);
        while (g_main_context_iteration(context, FALSE)) {
        }
    }
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
}

}  // namespace

DesktopNotifier::DesktopNotifier() : queue_(std::make_shared<Queue>()) {
    // Detached: the worker may sit in a call to a silent server when we go away.
    std::thread(worker, queue_).detach();
}

DesktopNotifier::~DesktopNotifier() {
    {
        std::lock_guard lock(queue_->mutex);
        queue_->stopping = true;
    }
    queue_->wake.notify_all();
}

void DesktopNotifier::notify(const std::string& title, const std::string& body) {
    {
        std::lock_guard lock(queue_->mutex);
        if (queue_->stopping) return;
        if (queue_->items.size() >= kMaxQueued) queue_->items.pop_front();
        queue_->items.emplace_back(title, body);
    }
    queue_->wake.notify_one();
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
        notifier.notify(title, body);
        reply.resolve(nullptr);
    });
}

}  // namespace noravel
