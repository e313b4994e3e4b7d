#include "core/alarm.hpp"

namespace noravel {

namespace {

nlohmann::ordered_json optional_text(const std::optional<std::string>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

}  // namespace

nlohmann::ordered_json encode_alarm(const Alarm& alarm) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["id"] = alarm.id;
    out["triggerAt"] = alarm.trigger_at;
    out["kind"] = alarm.kind;
    out["event"] = optional_text(alarm.event);
    out["title"] = alarm.title;
    out["body"] = alarm.body;
    out["sound"] = optional_text(alarm.sound);
    out["url"] = optional_text(alarm.url);
    return out;
}

}  // namespace noravel
