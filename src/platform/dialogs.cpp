#include "platform/dialogs.hpp"

#include <cctype>
#include <memory>
#include <stdexcept>

#include "platform/shell_services.hpp"
#include "platform/user_data.hpp"

namespace noravel {
namespace {

constexpr const char* kAppTitle = "نورافل";

std::string string_arg(const nlohmann::json& args, const char* key, const char* fallback) {
    if (!args.is_object() || !args.contains(key) || args[key].is_null()) {
        if (fallback != nullptr) return fallback;
        throw std::invalid_argument(std::string("missing `") + key + "`");
    }
    if (!args[key].is_string()) throw std::invalid_argument(std::string("`") + key + "` is not a string");
    return args[key].get<std::string>();
}

GtkMessageType message_kind(const std::string& kind) {
    if (kind == "info") return GTK_MESSAGE_INFO;
    if (kind == "error") return GTK_MESSAGE_ERROR;
    return GTK_MESSAGE_WARNING;
}

// Carries the page's callback until the one response arrives.
struct PendingAnswer {
    DialogAnswer answer;
    void reply(nlohmann::json value) {
        if (!answer) return;
        DialogAnswer once = std::move(answer);
        answer = nullptr;
        once(std::move(value));
    }
};

void delete_pending(gpointer data, GClosure*) { delete_user_data<PendingAnswer>(data); }

void on_open_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* pending = static_cast<PendingAnswer*>(data);
    gchar* filename =
        response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)) : nullptr;
    pending->reply(open_dialog_answer(response, filename));
    g_free(filename);
    g_object_unref(dialog);
}

void on_ask_response(GtkDialog* dialog, gint response, gpointer data) {
    static_cast<PendingAnswer*>(data)->reply(ask_dialog_answer(response));
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

// A dialog destroyed without a response (its parent went away) still answers "no".
void on_ask_destroy(GtkWidget*, gpointer data) { static_cast<PendingAnswer*>(data)->reply(false); }

}  // namespace

OpenFileRequest parse_open_request(const nlohmann::json& args) {
    OpenFileRequest req;
    req.filter_name = string_arg(args, "filterName", nullptr);
    if (!args.contains("extensions") || !args["extensions"].is_array())
        throw std::invalid_argument("`extensions` is not an array");
    for (const auto& e : args["extensions"]) {
        if (!e.is_string()) throw std::invalid_argument("`extensions` holds a non-string");
        std::string ext = e.get<std::string>();
        if (ext.empty()) throw std::invalid_argument("`extensions` holds an empty extension");
        // Letters and digits only: anything else would be a glob the page smuggles in.
        for (unsigned char c : ext)
            if (!std::isalnum(c)) throw std::invalid_argument("`extensions` holds `" + ext + "`");
        req.extensions.push_back(std::move(ext));
    }
    return req;
}

AskRequest parse_ask_request(const nlohmann::json& args) {
    AskRequest req;
    req.message = string_arg(args, "message", nullptr);
    req.title = string_arg(args, "title", kAppTitle);
    req.kind = message_kind(string_arg(args, "kind", "warning"));
    req.ok_label = string_arg(args, "okLabel", "نعم");
    req.cancel_label = string_arg(args, "cancelLabel", "إلغاء");
    return req;
}

std::string case_insensitive_pattern(const std::string& extension) {
    std::string pattern = "*.";
    for (unsigned char c : extension) {
        if (std::isalpha(c)) {
            pattern += '[';
            pattern += static_cast<char>(std::tolower(c));
            pattern += static_cast<char>(std::toupper(c));
            pattern += ']';
        } else {
            pattern += static_cast<char>(c);
        }
    }
    return pattern;
}

nlohmann::json open_dialog_answer(int response, const char* filename) {
    if (response != GTK_RESPONSE_ACCEPT || filename == nullptr || !g_path_is_absolute(filename)) return nullptr;
    return std::string(filename);
}

nlohmann::json ask_dialog_answer(int response) { return response == GTK_RESPONSE_YES; }

GtkFileChooserNative* show_open_dialog(GtkWindow* parent, const OpenFileRequest& request, DialogAnswer answer) {
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(kAppTitle, parent, GTK_FILE_CHOOSER_ACTION_OPEN, "فتح", "إلغاء");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, FALSE);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, request.filter_name.c_str());
    for (const auto& ext : request.extensions)
        gtk_file_filter_add_pattern(filter, case_insensitive_pattern(ext).c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    g_signal_connect_data(dialog, "response", G_CALLBACK(on_open_response),
                          to_user_data(std::make_unique<PendingAnswer>(PendingAnswer{std::move(answer)})),
                          delete_pending, GConnectFlags(0));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
    return dialog;
}

GtkWidget* show_ask_dialog(GtkWindow* parent, const AskRequest& request, DialogAnswer answer) {
    GtkWidget* dialog =
        gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), request.kind,
                               GTK_BUTTONS_NONE, "%s", request.message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), request.title.c_str());
    // Arabic texts read right to left whatever the desktop's language.
    gtk_widget_set_direction(dialog, GTK_TEXT_DIR_RTL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), request.cancel_label.c_str(), GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), request.ok_label.c_str(), GTK_RESPONSE_YES);
    // Enter must not confirm a warning by accident.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    gpointer pending = to_user_data(std::make_unique<PendingAnswer>(PendingAnswer{std::move(answer)}));
    g_signal_connect(dialog, "response", G_CALLBACK(on_ask_response), pending);
    g_signal_connect_data(dialog, "destroy", G_CALLBACK(on_ask_destroy), pending, delete_pending, GConnectFlags(0));
    gtk_widget_show_all(dialog);
    return dialog;
}

void register_dialog_services(ShellServices& services, GtkWindow* parent) {
    services.add("dialog:open", ServiceKind::async, {"filterName", "extensions"},
                 [parent](const nlohmann::json& args, ShellReply reply) {
                     OpenFileRequest request = parse_open_request(args);
                     show_open_dialog(parent, request,
                                      [reply](nlohmann::json answer) { reply.resolve(std::move(answer)); });
                 });
    services.add("dialog:ask", ServiceKind::async, {"message", "title", "kind", "okLabel", "cancelLabel"},
                 [parent](const nlohmann::json& args, ShellReply reply) {
                     AskRequest request = parse_ask_request(args);
                     show_ask_dialog(parent, request,
                                     [reply](nlohmann::json answer) { reply.resolve(std::move(answer)); });
                 });
}

}  // namespace noravel
