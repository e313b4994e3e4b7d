// File-open and question dialogs for the page. Both answer asynchronously, from the
// dialog's response.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include "platform/shell_services.hpp"

namespace noravel {

struct OpenFileRequest {
    std::string filter_name;
    std::vector<std::string> extensions;  // without the dot, letters and digits only
};

struct AskRequest {
    std::string message;
    std::string title;
    GtkMessageType kind = GTK_MESSAGE_WARNING;
    std::string ok_label;
    std::string cancel_label;
};

// Read the page's arguments; throw std::invalid_argument naming the bad key.
OpenFileRequest parse_open_request(const nlohmann::json& args);
AskRequest parse_ask_request(const nlohmann::json& args);

// "*.[mM][pP]3": GTK 3 filter patterns match case-sensitively.
std::string case_insensitive_pattern(const std::string& extension);

// What the page gets for a dialog's response: the chosen absolute path or null;
// true only on confirm.
nlohmann::json open_dialog_answer(int response, const char* filename);
nlohmann::json ask_dialog_answer(int response);

using DialogAnswer = std::function<void(nlohmann::json)>;

// Shows the dialog modal to `parent` (may be null) and calls `answer` exactly once.
// Return the dialog so a caller can close or drive it.
GtkFileChooserNative* show_open_dialog(GtkWindow* parent, const OpenFileRequest& request, DialogAnswer answer);
GtkWidget* show_ask_dialog(GtkWindow* parent, const AskRequest& request, DialogAnswer answer);

// The page's "dialog:open" and "dialog:ask" services, modal to `parent` (the window "main",
// which outlives them).
void register_dialog_services(ShellServices& services, GtkWindow* parent);

}  // namespace noravel
