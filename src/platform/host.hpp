// Native host entry and the handles that service modules need from it.
#pragma once

typedef struct _GtkApplication GtkApplication;
typedef struct _GtkWindow GtkWindow;

namespace noravel {

// Process entry: builds the application, runs its main loop and returns its exit code.
int run_host(int argc, char** argv);

// Shows, un-minimizes and focuses the window "main"; does nothing before it exists.
// Main thread only (the MainWindow port forwards other threads here).
void show_main_window();

// The running application and its window "main" (parent for dialogs); null before start-up.
// Main thread only.
GtkApplication* host_application();
GtkWindow* host_main_window();

}  // namespace noravel
