// Shell services: named operations the page reaches through window.__NORAVEL__.plugin(name, args),
// a namespace apart from the application commands (notifications, start at login, dialogs).
// The host owns one ShellServices; service modules add their entries to it at start-up and the
// bridge looks them up by exact name. Entries go with the host.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/strict_json.hpp"

namespace noravel {

// Where a service's answer goes. The bridge supplies one per call; tests supply their own.
class ShellReplySink {
public:
    virtual ~ShellReplySink() = default;
    // Called exactly once: ok → `value` is the result, otherwise `error` is the message.
    virtual void answer(bool ok, nlohmann::json value, std::string error) = 0;
};

// The answer handle given to a service. Copyable; may be kept and answered later (for example
// from a dialog's response callback) and from any thread. Only the first answer counts; a call
// whose every handle is dropped unanswered is rejected with "no answer".
class ShellReply {
public:
    explicit ShellReply(std::shared_ptr<ShellReplySink> sink);
    void resolve(nlohmann::json value) const;
    void reject(std::string message) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// Receives the call's arguments, whose keys are all among the entry's keys. It decodes each
// with the decoders of core/strict_json.hpp (args.required / args.optional), so a wrong type,
// a value out of range or a string too long is refused in the same words as by every command.
using ShellService = std::function<void(const StrictArgs& args, ShellReply reply)>;

// How a service answers: at once, later from the main loop (a dialog), or from a job.
enum class ServiceKind { immediate, async, job };

struct ShellServiceInfo {
    std::string name;
    ServiceKind kind;
};

class ShellServices {
public:
    // Adds (or replaces) the entry `name`, e.g. "notification:notify", taking the argument
    // keys `keys`. Thread-safe.
    void add(std::string name, ServiceKind kind, std::vector<std::string> keys, ShellService service);

    // Runs the service `name` with the argument text `args_json`. Answers "unknown shell
    // service: <name>" when there is none; arguments that are not an object, hold a key the
    // entry does not take, a duplicate key or more than kMaxArgumentBytes are refused with
    // the commands' argument error; an exception escaping the handler becomes a rejection
    // with its text.
    void call(std::string_view name, std::string_view args_json, ShellReply reply) const;
    void call(std::string_view name, const nlohmann::json& args, ShellReply reply) const {
        call(name, std::string_view(args.is_null() ? std::string() : args.dump()), std::move(reply));
    }

    std::vector<ShellServiceInfo> list() const;

private:
    struct Entry {
        ServiceKind kind;
        std::vector<std::string> keys;
        ShellService service;
    };
    mutable std::mutex mutex_;
    std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace noravel
