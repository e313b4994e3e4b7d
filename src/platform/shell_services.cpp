#include "platform/shell_services.hpp"

#include "core/best_effort.hpp"
#include "core/log.hpp"
#include "core/strict_json.hpp"

#include <atomic>
#include <map>
#include <mutex>

namespace noravel {

struct ShellReply::State {
    std::shared_ptr<ShellReplySink> sink;
    std::atomic<bool> answered{false};

    void answer(bool ok, nlohmann::json value, std::string error) {
        if (answered.exchange(true)) return;
        if (sink) sink->answer(ok, std::move(value), std::move(error));
    }
    ~State() { answer(false, nullptr, "no answer"); }
};

ShellReply::ShellReply(std::shared_ptr<ShellReplySink> sink) : state_(std::make_shared<State>()) {
    state_->sink = std::move(sink);
}

void ShellReply::resolve(nlohmann::json value) const { state_->answer(true, std::move(value), {}); }

void ShellReply::reject(std::string message) const { state_->answer(false, nullptr, std::move(message)); }

namespace {

// A service's lines go to its own area: "autostart:enable" to noravel-autostart.
LogArea log_area_of(std::string_view name) {
    const std::string_view prefix = name.substr(0, name.find(':'));
    if (prefix == "autostart") return LogArea::autostart;
    if (prefix == "notification") return LogArea::notifications;
    if (prefix == "updater" || prefix == "process") return LogArea::update;
    if (prefix == "recitation") return LogArea::recitation;
    return LogArea::bridge;
}

}  // namespace

void ShellServices::add(std::string name, ServiceKind kind, std::vector<std::string> keys, ShellService service) {
    std::lock_guard lock(mutex_);
    entries_[std::move(name)] = Entry{kind, std::move(keys), std::move(service)};
}

std::vector<ShellServiceInfo> ShellServices::list() const {
    std::lock_guard lock(mutex_);
    std::vector<ShellServiceInfo> list;
    for (const auto& [name, entry] : entries_) list.push_back({name, entry.kind});
    return list;
}

void ShellServices::call(std::string_view name, std::string_view args_json, ShellReply reply) const {
    ShellService service;
    std::vector<std::string> keys;
    {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(name);
        if (it != entries_.end()) {
            service = it->second.service;
            keys = it->second.keys;
        }
    }
    if (!service) {
        reply.reject("unknown shell service: " + echo_text(name));
        return;
    }
    const LogAreaScope area(log_area_of(name));
    try {
        const StrictArgs args = StrictArgs::parse(name, args_json);
        args.refuse_other_keys(keys);
        // Duplicate keys are found when looked up; every key the entry takes is looked up here.
        for (const auto& key : keys) args.find(key);
        service(args, reply);
    } catch (const std::exception& e) {
        warn_failed(name, e.what());
        reply.reject(e.what());
    }
}

}  // namespace noravel
