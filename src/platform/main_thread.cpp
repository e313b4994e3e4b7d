#include "platform/main_thread.hpp"

#include <glib.h>

#include <memory>

#include "platform/user_data.hpp"

namespace noravel {

void run_on_main(std::function<void()> task) {
    using Task = std::function<void()>;
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<Task*>(data))();
            return G_SOURCE_REMOVE;
        },
        to_user_data(std::make_unique<Task>(std::move(task))), delete_user_data<Task>);
}

}  // namespace noravel
