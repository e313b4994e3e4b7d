// Shell services: named operations the page reaches through window.__NORAVEL__.plugin(name, args),
// a namespace apart from the application commands (notifications, start at login, dialogs).
// Service modules register their handlers once at start-up; the bridge looks them up by exact name.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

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

using ShellService = std::function<void(const nlohmann::json& args, ShellReply reply)>;

// Registers (or replaces) the handler for `name`, e.g. "notification:notify". Thread-safe.
void register_shell_service(std::string name, ShellService service);

// Runs the service `name` with `args`; answers "unknown shell service: <name>" when none is
// registered, and turns an exception escaping the handler into a rejection with its text.
void call_shell_service(std::string_view name, const nlohmann::json& args, ShellReply reply);

}  // namespace noravel
