#include "core/strict_json.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>

namespace noravel {

using nlohmann::json;

std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return text;
    std::size_t end = max_bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

std::string echo_text(std::string_view text) {
    if (text.size() <= kMaxEchoBytes) return std::string(text);
    return std::string(utf8_prefix(text, kMaxEchoBytes)) + "\xE2\x80\xA6";  // "…"
}

ArgumentError::ArgumentError(std::string command, std::string key, std::string detail)
    : std::runtime_error(key.empty() ? "invalid args for command `" + echo_text(command) + "`: " + detail
                                     : "invalid args `" + echo_text(key) + "` for command `" + echo_text(command) +
                                           "`: " + detail),
      command_(std::move(command)),
      key_(std::move(key)),
      detail_(std::move(detail)) {}

namespace {

// Watches the parser's events to find keys that occur twice in one object. The first
// duplicate inside each top-level argument is remembered under that argument's key.
class DuplicateKeyWatch {
public:
    explicit DuplicateKeyWatch(std::map<std::string, std::string, std::less<>>& found) : found_(found) {}

    bool operator()(int /*depth*/, json::parse_event_t event, json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start:
                frames_.push_back(Frame{true, {}});
                break;
            case json::parse_event_t::array_start:
                frames_.push_back(Frame{false, {}});
                break;
            case json::parse_event_t::object_end:
            case json::parse_event_t::array_end:
                if (!frames_.empty()) frames_.pop_back();
                break;
            case json::parse_event_t::key: {
                if (frames_.empty() || !parsed.is_string()) break;
                const std::string& key = parsed.get_ref<const std::string&>();
                if (frames_.size() == 1) argument_ = key;
                const bool fresh = frames_.back().keys.insert(key).second;
                if (!fresh) found_.try_emplace(argument_, key);
                break;
            }
            case json::parse_event_t::value:
                break;
        }
        return true;
    }

private:
    struct Frame {
        bool object;
        std::set<std::string> keys;
    };
    std::vector<Frame> frames_;
    std::string argument_;
    std::map<std::string, std::string, std::less<>>& found_;
};

std::string describe(const json& value) {
    switch (value.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return "boolean `" + value.dump() + "`";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
            return "integer `" + value.dump() + "`";
        case json::value_t::number_float:
            return "floating point `" + value.dump() + "`";
        case json::value_t::string:
            return "string " + json(echo_text(value.get_ref<const std::string&>()))
                                   .dump(-1, ' ', false, json::error_handler_t::replace);
        case json::value_t::array:
            return "sequence";
        case json::value_t::object:
            return "map";
        default:
            return "value";
    }
}

[[noreturn]] void wrong_type(const json& value, const char* expected) {
    throw DecodeError("invalid type: " + describe(value) + ", expected " + expected);
}

// Prefixes a field's complaint with the field it came from, unless it already names one.
template <class F>
auto field(const json& object, const char* key, F&& decode) -> decltype(decode(object)) {
    const auto it = object.find(key);
    if (it == object.end()) throw DecodeError(std::string("missing field `") + key + "`");
    try {
        return decode(*it);
    } catch (const DecodeError& e) {
        throw DecodeError(std::string(e.what()) + " at field `" + key + "`");
    }
}

std::optional<std::string> optional_string_field(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    try {
        return decode_string(*it);
    } catch (const DecodeError& e) {
        throw DecodeError(std::string(e.what()) + " at field `" + key + "`");
    }
}

void require_object(const json& value, const char* what) {
    if (!value.is_object()) wrong_type(value, what);
}

}  // namespace

StrictArgs StrictArgs::parse(std::string_view command, std::string_view text) {
    StrictArgs args;
    args.command_ = std::string(command);
    try {
        require_at_most(text.size(), kMaxArgumentBytes, "bytes");
    } catch (const DecodeError& e) {
        throw ArgumentError(args.command_, "", e.what());
    }
    const bool blank = text.find_first_not_of(" \t\r\n") == std::string_view::npos;
    if (blank) {
        args.root_ = json::object();
        return args;
    }
    try {
        args.root_ = json::parse(text, DuplicateKeyWatch(args.duplicates_));
    } catch (const json::exception& e) {
        // The parser's message quotes the last token read, which can be the whole input.
        throw ArgumentError(args.command_, "", echo_text(e.what()));
    }
    return args;
}

const json* StrictArgs::find(std::string_view key) const {
    if (const auto dup = duplicates_.find(key); dup != duplicates_.end())
        fail(key, "duplicate field `" + echo_text(dup->second) + "`");
    if (!root_.is_object()) return nullptr;
    const auto it = root_.find(key);
    return it == root_.end() ? nullptr : &*it;
}

void StrictArgs::refuse_other_keys(const std::vector<std::string>& keys) const {
    if (!root_.is_object()) fail("", "invalid type: " + std::string(root_.type_name()) + ", expected an object");
    for (const auto& [key, value] : root_.items()) {
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
        std::string expected;
        for (const auto& k : keys) expected += (expected.empty() ? "`" : ", `") + k + "`";
        fail(key, "unknown field `" + echo_text(key) + "`, expected " + (keys.empty() ? "no arguments" : expected));
    }
}

void StrictArgs::fail(std::string_view key, const std::string& detail) const {
    throw ArgumentError(command_, std::string(key), detail);
}

std::string decode_string(const json& value) {
    if (!value.is_string()) wrong_type(value, "a string");
    return value.get<std::string>();
}

// Decided by the JSON number kind: a number written with a fraction or an exponent is not
// an integer, even when its value is whole.
std::int64_t decode_i64(const json& value) {
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            throw DecodeError("invalid value: integer `" + value.dump() + "`, expected i64");
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    wrong_type(value, "i64");
}

Alarm decode_alarm(const json& value) {
    require_object(value, "struct Alarm");
    Alarm alarm;
    alarm.id = field(value, "id", decode_i64);
    alarm.trigger_at = field(value, "triggerAt", decode_i64);
    alarm.kind = field(value, "kind", decode_string);
    alarm.event = optional_string_field(value, "event");
    alarm.title = field(value, "title", decode_string);
    alarm.body = field(value, "body", decode_string);
    alarm.sound = optional_string_field(value, "sound");
    alarm.url = optional_string_field(value, "url");
    return alarm;
}

namespace {

template <class Decoder>
auto decode_sequence(const json& value, Decoder&& decode) -> std::vector<decltype(decode(value))> {
    if (!value.is_array()) wrong_type(value, "a sequence");
    std::vector<decltype(decode(value))> items;
    items.reserve(value.size());
    for (const json& item : value) items.push_back(decode(item));
    return items;
}

}  // namespace

std::vector<Alarm> decode_alarms(const json& value) { return decode_sequence(value, decode_alarm); }

std::vector<std::string> decode_strings(const json& value) { return decode_sequence(value, decode_string); }

std::string decode_tooltip_text(const json& value) { return decode_short_string(value, kMaxTooltipTextBytes); }

std::vector<TooltipStep> decode_tooltip_steps(const json& value) {
    if (value.is_array()) require_at_most(value.size(), kMaxTooltipSteps, "steps");
    std::vector<TooltipStep> steps = decode_sequence(value, [](const json& item) {
        require_object(item, "struct TooltipStep");
        return TooltipStep{field(item, "at", decode_i64), field(item, "text", decode_tooltip_text)};
    });
    for (std::size_t i = 1; i < steps.size(); ++i)
        if (steps[i].at_ms <= steps[i - 1].at_ms)
            throw DecodeError("step " + std::to_string(i) + " is not later than the one before it");
    return steps;
}

std::string decode_short_string(const json& value, std::size_t max_bytes) {
    std::string text = decode_string(value);
    require_at_most(text.size(), max_bytes, "bytes");
    return text;
}

void require_at_most(std::size_t length, std::size_t max, const char* unit) {
    if (length > max)
        throw DecodeError("invalid length " + std::to_string(length) + ", expected at most " + std::to_string(max) +
                          " " + unit);
}

Preferences decode_preferences(const json& value) {
    require_object(value, "struct Preferences");
    Preferences prefs;
    prefs.volume = field(value, "volume", [](const json& v) {
        if (!v.is_number()) wrong_type(v, "f32");
        return v.get<float>();
    });
    prefs.show_window_on_adhan = field(value, "showWindowOnAdhan", [](const json& v) {
        if (!v.is_boolean()) wrong_type(v, "a boolean");
        return v.get<bool>();
    });
    if (const auto it = value.find("pauseMediaOnAdhan"); it != value.end() && !it->is_null()) {
        if (!it->is_boolean())
            throw DecodeError("invalid type: " + describe(*it) + ", expected a boolean at field `pauseMediaOnAdhan`");
        prefs.pause_media_on_adhan = it->get<bool>();
    }
    return prefs;
}

}  // namespace noravel
