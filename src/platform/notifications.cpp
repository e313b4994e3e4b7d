#include "platform/notifications.hpp"
#include "platform/user_data.hpp"

#include <libnotify/notify.h>

#include <deque>
#include <list>
#include <mutex>
#include <utility>

#include "core/log.hpp"
#include "core/strict_json.hpp"
#include "platform/gobject_ptr.hpp"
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
    const GMainContextPtr context{g_main_context_new()};  // the worker's
    ClickHandler on_click;
    // Worker thread only: the clickable notifications on screen, kept until the server closes
    // them (their action is wired to them) or the worker ends.
    std::list<GObjectPtr<NotifyNotification>> shown;

    void stop() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        g_main_context_wakeup(context.get());
    }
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

void on_closed(NotifyNotification* closed, gpointer data) {
    static_cast<DesktopNotifier::Queue*>(data)->shown.remove_if(
        [closed](const GObjectPtr<NotifyNotification>& n) { return n.get() == closed; });
}

void show_one(DesktopNotifier::Queue& q, const DesktopNotifier::Queue::Item& item) {
    GObjectPtr<NotifyNotification> n(
        notify_notification_new(item.title.c_str(), item.body.c_str(), "com.kelvadro.noravel"));
    notify_notification_set_app_name(n.get(), "Noravel");
    notify_notification_set_hint(n.get(), "desktop-entry", g_variant_new_string("com.kelvadro.noravel"));
    if (!item.url.empty()) {
        g_object_set_data(G_OBJECT(n.get()), "noravel-queue", &q);
        notify_notification_add_action(n.get(), kDefaultAction, "فتح", on_default_action,
                                       to_user_data(std::make_unique<std::string>(item.url)),
                                       delete_user_data<std::string>);
    }
    g_autoptr(GError) error = nullptr;
    if (!notify_notification_show(n.get(), &error)) {
        log_warning("notification " + echo_text(item.title) + " failed: " + (error ? error->message : "unknown error"));
        return;
    }
    if (item.url.empty()) return;
    g_signal_connect(n.get(), "closed", G_CALLBACK(on_closed), &q);
    q.shown.push_back(std::move(n));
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
    // libnotify's proxy delivers its signals (closed, action invoked) to the context current
    // when it is created; keep them on this thread's loop, away from the GTK main loop.
    g_main_context_push_thread_default(q->context.get());
    for (;;) {
        {
            std::lock_guard lock(q->mutex);
            if (q->stopping) break;
        }
        g_main_context_iteration(q->context.get(), TRUE);
    }
    // Nothing hears their clicks any more; they go on the thread that made them.
    q->shown.clear();
    g_main_context_pop_thread_default(q->context.get());
}

}  // namespace

DesktopNotifier::DesktopNotifier(JobRunner& jobs, ClickHandler on_click) : queue_(std::make_shared<Queue>()) {
    queue_->on_click = std::move(on_click);
    // The worker lives as long as the runner lets it: quitting cancels it, and the runner's
    // deadline covers a call to a silent server.
    Job job;
    job.key = "notifications";
    job.area = LogArea::notifications;
    job.priority = JobPriority::urgent;
    job.run = [q = queue_](JobContext&) { worker(q); };
    job.on_cancel = [q = queue_] { q->stop(); };
    if (!jobs.submit(std::move(job))) log_warning("notifications unavailable: the app is closing");
}

DesktopNotifier::~DesktopNotifier() { queue_->stop(); }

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
    g_main_context_invoke_full(queue_->context.get(), G_PRIORITY_DEFAULT, drain, queue_.get(), nullptr);
}

void register_notification_services(ShellServices& services, Notifier& notifier) {
    services.add("notification:is_permission_granted", ServiceKind::immediate, {},
                 [](const StrictArgs&, ShellReply reply) { reply.resolve(true); });
    services.add("notification:request_permission", ServiceKind::immediate, {},
                 [](const StrictArgs&, ShellReply reply) { reply.resolve("granted"); });
    services.add(
        "notification:notify", ServiceKind::immediate, {"title", "body"},
        [&notifier](const StrictArgs& args, ShellReply reply) {
            const auto text = [&](std::string_view key) {
                return args
                    .optional(key,
                              [](const nlohmann::json& v) { return decode_short_string(v, kMaxNotificationTextBytes); })
                    .value_or(std::string());
            };
            std::string title = text("title");
            std::string body = text("body");
            if (title.empty() && body.empty()) args.fail("title", "a title or a body is required");
            notifier.notify(title, body, "");
            reply.resolve(nullptr);
        });
}

}  // namespace noravel
