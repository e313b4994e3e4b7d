// Strict decoding of the page's command arguments: keys matched exactly, unknown keys
// ignored, null the same as absent for optional keys, duplicate keys rejected, and
// integers checked against the signed 64-bit range by their JSON number kind.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/alarm.hpp"
#include "core/tooltip_plan.hpp"

namespace noravel {

// The longest start of `text` of at most max_bytes bytes that does not cut a UTF-8 sequence.
std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes);

// The most of one piece of the page's input that an error text quotes back.
inline constexpr std::size_t kMaxEchoBytes = 200;
// The largest argument text of one call: a week of alarms or a whole surah's file names fit
// many times over; anything larger is refused before it is parsed. Single values have their
// own, smaller limits (a tooltip's text, a download key).
inline constexpr std::size_t kMaxArgumentBytes = 32u << 20;

// `text` as an error may quote it: cut after at most kMaxEchoBytes (never inside a UTF-8
// sequence) and marked with "…" when cut, so a huge bad input never comes back whole.
std::string echo_text(std::string_view text);

// A decoder's own complaint about a value, e.g. "missing field `id`".
class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A command argument that is missing or cannot be decoded. The text names the argument
// key and the command and carries the decoder's message:
//   invalid args `alarms` for command `set_schedule`: missing field `id`
class ArgumentError : public std::runtime_error {
public:
    ArgumentError(std::string command, std::string key, std::string detail);
    const std::string& command() const { return command_; }
    const std::string& key() const { return key_; }  // empty when the text is not JSON at all
    const std::string& detail() const { return detail_; }

private:
    std::string command_, key_, detail_;
};

// The argument object of one call, parsed strictly.
// Its implicit moves move a string, a json value and a map, none of which throws.
class StrictArgs {  // NOLINT(bugprone-exception-escape)
public:
    // Empty text counts as an object without keys. Text that is not JSON throws
    // ArgumentError with an empty key.
    static StrictArgs parse(std::string_view command, std::string_view text);

    const std::string& command() const { return command_; }
    // The whole argument value as parsed (an object for every well-formed call).
    const nlohmann::json& root() const { return root_; }

    // Throws ArgumentError unless the arguments are an object whose keys are all in `keys`:
    // every operation refuses what it does not take, in the same words.
    void refuse_other_keys(const std::vector<std::string>& keys) const;

    // The argument's value, or nullptr when the key is absent. Throws ArgumentError when
    // the key occurs twice or its value holds a duplicate key at any depth.
    const nlohmann::json* find(std::string_view key) const;

    // Runs decoder(value) for a required argument; a missing key or a DecodeError becomes
    // an ArgumentError naming the key and the command.
    template <class Decoder>
    auto required(std::string_view key, Decoder&& decoder) const -> decltype(decoder(nlohmann::json())) {
        const nlohmann::json* value = find(key);
        if (!value) fail(key, "missing required key `" + std::string(key) + "`");
        try {
            return decoder(*value);
        } catch (const DecodeError& e) {
            fail(key, e.what());
        }
    }

    // Like required, but an absent key or null gives nullopt.
    template <class Decoder>
    auto optional(std::string_view key, Decoder&& decoder) const -> std::optional<decltype(decoder(nlohmann::json()))> {
        const nlohmann::json* value = find(key);
        if (!value || value->is_null()) return std::nullopt;
        try {
            return decoder(*value);
        } catch (const DecodeError& e) {
            fail(key, e.what());
        }
    }

    // Refuses the call with the argument error for `key`: for a rule between several keys.
    [[noreturn]] void fail(std::string_view key, const std::string& detail) const;

private:
    std::string command_;
    nlohmann::json root_;
    std::map<std::string, std::string, std::less<>> duplicates_;  // argument key → duplicated key
};

// Value decoders; each throws DecodeError naming the offending field.
std::string decode_string(const nlohmann::json& value);
std::int64_t decode_i64(const nlohmann::json& value);
Alarm decode_alarm(const nlohmann::json& value);
std::vector<Alarm> decode_alarms(const nlohmann::json& value);
std::vector<std::string> decode_strings(const nlohmann::json& value);
// A string of at most max_bytes bytes.
std::string decode_short_string(const nlohmann::json& value, std::size_t max_bytes);
// Throws DecodeError "invalid length <length>, expected at most <max> <unit>" past `max`.
void require_at_most(std::size_t length, std::size_t max, const char* unit);
Preferences decode_preferences(const nlohmann::json& value);
// A string of at most kMaxTooltipTextBytes bytes.
std::string decode_tooltip_text(const nlohmann::json& value);
// A sequence of {at, text}, at most kMaxTooltipSteps, with times strictly increasing.
std::vector<TooltipStep> decode_tooltip_steps(const nlohmann::json& value);

}  // namespace noravel
