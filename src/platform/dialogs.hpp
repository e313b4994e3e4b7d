// File-open, file-save and question dialogs for the page. Each answers asynchronously, from
// the dialog's response (a save once its file is written).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include "core/job_runner.hpp"
#include "platform/shell_services.hpp"

namespace noravel {

struct OpenFileRequest {
    std::string filter_name;
    std::vector<std::string> extensions;  // without the dot, letters and digits only
};

// A file the page hands over to be saved where the user chooses.
struct SaveFileRequest {
    std::string file_name;  // suggested; a plain name, no folder
    std::string filter_name;
    std::vector<std::string> extensions;
    std::string contents;
};

// The largest file the page may save: a year's calendar of one place is well under 1 MiB.
inline constexpr std::size_t kMaxSaveBytes = 16u << 20;
// A dialog's title, message, button label or filter name.
inline constexpr std::size_t kMaxDialogTextBytes = 4096;
// A filter's extensions: how many, and how long each may be.
inline constexpr std::size_t kMaxExtensions = 32;
inline constexpr std::size_t kMaxExtensionBytes = 16;
// The longest file name most file systems take.
inline constexpr std::size_t kMaxFileNameBytes = 255;

struct AskRequest {
    std::string message;
    std::string title;
    GtkMessageType kind = GTK_MESSAGE_WARNING;
    std::string ok_label;
    std::string cancel_label;
};

// Read the page's arguments; throw ArgumentError naming the bad key.
OpenFileRequest parse_open_request(const StrictArgs& args);
AskRequest parse_ask_request(const StrictArgs& args);
SaveFileRequest parse_save_request(const StrictArgs& args);

// "*.[mM][pP]3": GTK 3 filter patterns match case-sensitively.
std::string case_insensitive_pattern(const std::string& extension);

// What the page gets for a dialog's response: the chosen absolute path or null;
// true only on confirm.
nlohmann::json open_dialog_answer(int response, const char* filename);
nlohmann::json ask_dialog_answer(int response);

using DialogAnswer = std::function<void(nlohmann::json)>;

// Writes a saved file for good (see replace_file). Throws std::runtime_error whose text is for
// the user, in Arabic.
void write_saved_file(const std::string& path, const std::string& contents);
// What the user reads when writing failed with `code` (an errno).
std::string save_error_text(int code);

// Shows the dialog modal to `parent` (may be null) and calls `answer` exactly once.
// Return the dialog so a caller can close or drive it.
GtkFileChooserNative* show_open_dialog(GtkWindow* parent, const OpenFileRequest& request, DialogAnswer answer);
GtkWidget* show_ask_dialog(GtkWindow* parent, const AskRequest& request, DialogAnswer answer);
// Asks where to save, confirming before it replaces a file; `chosen` gets the absolute path,
// or null when the user cancels (as open_dialog_answer). Nothing is written here.
GtkFileChooserNative* show_save_dialog(GtkWindow* parent, const SaveFileRequest& request, DialogAnswer chosen);

// The page's "dialog:open", "dialog:ask" and "dialog:save" services, modal to `parent` (the
// window "main", which outlives them). A save writes its file as a job of `jobs` and answers
// the saved path, or null when the user cancels.
void register_dialog_services(ShellServices& services, GtkWindow* parent, JobRunner& jobs);

}  // namespace noravel
