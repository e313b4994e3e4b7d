// Hands work to the GTK main thread from any thread.
#pragma once

#include <functional>

namespace noravel {

// Runs `task` on the thread that owns the default main context: at once when called
// there, otherwise queued in call order.
void run_on_main(std::function<void()> task);

}  // namespace noravel
