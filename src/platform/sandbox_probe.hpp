// WebKit's web-process sandbox runs each web process under bubblewrap. Where bubblewrap cannot
// create its namespaces (some containers), the web process never starts and the window stays
// blank; the host asks bubblewrap first and goes without the sandbox there.
#pragma once

#include <chrono>
#include <string>

namespace noravel {

struct SandboxProbe {
    bool usable = false;
    std::string reason;  // why not, when not
};

// Where WebKit looks for bubblewrap (a path fixed when WebKit is built).
constexpr const char* kBubblewrap = "/usr/bin/bwrap";

// Runs `bwrap` (the program `bwrap`, normally kBubblewrap) with the namespaces WebKit asks for
// around /bin/true; ended and counted unusable after `limit`. Blocks for at most `limit`.
SandboxProbe probe_web_sandbox(const std::string& bwrap, std::chrono::milliseconds limit);

}  // namespace noravel
