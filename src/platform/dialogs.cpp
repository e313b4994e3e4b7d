#include "platform/dialogs.hpp"

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "core/durable_file.hpp"
#include "core/log.hpp"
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

std::vector<std::string> extensions_arg(const nlohmann::json& args) {
    if (!args.contains("extensions") || !args["extensions"].is_array())
        throw std::invalid_argument("`extensions` is not an array");
    std::vector<std::string> extensions;
    for (const auto& e : args["extensions"]) {
        if (!e.is_string()) throw std::invalid_argument("`extensions` holds a non-string");
        std::string ext = e.get<std::string>();
        if (ext.empty()) throw std::invalid_argument("`extensions` holds an empty extension");
        // Letters and digits only: anything else would be a glob the page smuggles in.
        for (unsigned char c : ext)
            if (!std::isalnum(c)) throw std::invalid_argument("`extensions` holds `" + ext + "`");
        extensions.push_back(std::move(ext));
    }
    return extensions;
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

// A modal chooser of local files with one filter; answers through on_open_response.
GtkFileChooserNative* new_file_chooser(GtkWindow* parent, GtkFileChooserAction action, const char* accept_label,
                                       const std::string& filter_name, const std::vector<std::string>& extensions,
                                       DialogAnswer answer) {
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(kAppTitle, parent, action, accept_label, "إلغاء");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, filter_name.c_str());
    for (const auto& ext : extensions) gtk_file_filter_add_pattern(filter, case_insensitive_pattern(ext).c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    g_signal_connect_data(dialog, "response", G_CALLBACK(on_open_response),
                          to_user_data(std::make_unique<PendingAnswer>(PendingAnswer{std::move(answer)})),
                          delete_pending, GConnectFlags(0));
    return dialog;
}

// Where the next save dialog opens: the folder of the last save, else Documents, else home.
std::string& save_folder() {
    static std::string folder;
    return folder;
}

std::string first_save_folder() {
    if (!save_folder().empty() && g_file_test(save_folder().c_str(), G_FILE_TEST_IS_DIR)) return save_folder();
    const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    if (documents && g_file_test(documents, G_FILE_TEST_IS_DIR)) return documents;
    return g_get_home_dir();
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
    req.extensions = extensions_arg(args);
    return req;
}

SaveFileRequest parse_save_request(const nlohmann::json& args) {
    SaveFileRequest req;
    req.file_name = string_arg(args, "fileName", nullptr);
    // A name only: the folder is the user's choice, never the page's.
    const std::string& name = req.file_name;
    if (name.empty() || name == "." || name == ".." || name.size() > 255 || name.find('/') != std::string::npos ||
        !g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr))
        throw std::invalid_argument("`fileName` is not a file name");
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f) throw std::invalid_argument("`fileName` holds a control character");
    req.filter_name = string_arg(args, "filterName", nullptr);
    req.extensions = extensions_arg(args);
    req.contents = string_arg(args, "contents", nullptr);
    if (req.contents.size() > kMaxSaveBytes)
        throw std::invalid_argument("`contents` is longer than " + std::to_string(kMaxSaveBytes) + " bytes");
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
    GtkFileChooserNative* dialog = new_file_chooser(parent, GTK_FILE_CHOOSER_ACTION_OPEN, "فتح", request.filter_name,
                                                    request.extensions, std::move(answer));
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), FALSE);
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

GtkFileChooserNative* show_save_dialog(GtkWindow* parent, const SaveFileRequest& request, DialogAnswer chosen) {
    GtkFileChooserNative* dialog = new_file_chooser(parent, GTK_FILE_CHOOSER_ACTION_SAVE, "حفظ", request.filter_name,
                                                    request.extensions, std::move(chosen));
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_folder(chooser, first_save_folder().c_str());
    gtk_file_chooser_set_current_name(chooser, request.file_name.c_str());
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
    return dialog;
}

std::string save_error_text(int code) {
    switch (code) {
        case EACCES:
        case EPERM:
            return "لا يُسمح بالحفظ في هذا المجلد. اختر مجلداً آخر.";
        case EROFS:
            return "هذا المكان للقراءة فقط. اختر مجلداً آخر.";
        case ENOSPC:
        case EDQUOT:
            return "لا توجد مساحة كافية لحفظ الملف.";
        case ENOENT:
        case ENOTDIR:
            return "المجلد المختار غير موجود.";
        case EISDIR:
            return "يوجد مجلد بهذا الاسم. اختر اسماً آخر.";
        case ENAMETOOLONG:
            return "اسم الملف طويل جداً.";
        default:
            return std::string("تعذّر حفظ الملف (") + g_strerror(code) + ").";
    }
}

void write_saved_file(const std::string& path, const std::string& contents) {
    try {
        replace_file(path, contents);
    } catch (const std::system_error& e) {
        log_warning(std::string("saving a file failed: ") + e.what());
        throw std::runtime_error(save_error_text(e.code().value()));
    }
}

void register_dialog_services(ShellServices& services, GtkWindow* parent, JobRunner& jobs) {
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
    services.add("dialog:save", ServiceKind::async, {"fileName", "filterName", "extensions", "contents"},
                 [parent, &jobs](const nlohmann::json& args, ShellReply reply) {
                     auto request = std::make_shared<SaveFileRequest>(parse_save_request(args));
                     show_save_dialog(parent, *request, [request, reply, &jobs](const nlohmann::json& chosen) {
                         if (!chosen.is_string()) {
                             reply.resolve(nullptr);  // cancelled: not an error
                             return;
                         }
                         const std::string path = chosen.get<std::string>();
                         save_folder() = std::filesystem::path(path).parent_path().string();
                         // The disk may be slow (a network folder, a USB stick): the window stays live.
                         Job job;
                         job.area = LogArea::bridge;
                         job.run = [request, reply, path](JobContext&) {
                             try {
                                 write_saved_file(path, request->contents);
                                 reply.resolve(path);
                             } catch (const std::exception& e) {
                                 reply.reject(e.what());
                             }
                         };
                         job.dropped = [reply] { reply.reject("لم يُحفظ الملف: البرنامج يُغلق."); };
                         if (!jobs.submit(std::move(job))) reply.reject("لم يُحفظ الملف: البرنامج يُغلق.");
                     });
                 });
}

}  // namespace noravel
