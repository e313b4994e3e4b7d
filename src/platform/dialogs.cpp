#include "platform/dialogs.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "core/durable_file.hpp"
#include "core/log.hpp"
#include "core/strict_json.hpp"
#include "platform/gobject_ptr.hpp"
#include "platform/shell_services.hpp"
#include "platform/user_data.hpp"

namespace noravel {
namespace {

constexpr const char* kAppTitle = "نورافل";

// A title, a message, a button's label or a filter's name.
std::string decode_dialog_text(const nlohmann::json& value) { return decode_short_string(value, kMaxDialogTextBytes); }

std::vector<std::string> decode_extensions(const nlohmann::json& value) {
    if (value.is_array()) require_at_most(value.size(), kMaxExtensions, "extensions");
    std::vector<std::string> extensions = decode_strings(value);
    for (const std::string& ext : extensions) {
        // Letters and digits only: anything else would be a glob the page smuggles in.
        const bool plain = !ext.empty() && ext.size() <= kMaxExtensionBytes &&
                           std::all_of(ext.begin(), ext.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
        if (!plain)
            throw DecodeError("invalid value: `" + echo_text(ext) + "`, expected up to " +
                              std::to_string(kMaxExtensionBytes) + " letters and digits");
    }
    return extensions;
}

// A name only: the folder is the user's choice, never the page's.
std::string decode_file_name(const nlohmann::json& value) {
    std::string name = decode_short_string(value, kMaxFileNameBytes);
    const bool plain = !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
                       std::none_of(name.begin(), name.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
    if (!plain) throw DecodeError("invalid value: `" + echo_text(name) + "`, expected a file name without a folder");
    return name;
}

GtkMessageType decode_message_kind(const nlohmann::json& value) {
    const std::string kind = decode_string(value);
    if (kind == "info") return GTK_MESSAGE_INFO;
    if (kind == "warning") return GTK_MESSAGE_WARNING;
    if (kind == "error") return GTK_MESSAGE_ERROR;
    throw DecodeError("unknown variant `" + echo_text(kind) + "`, expected `info`, `warning` or `error`");
}

std::string text_or(const StrictArgs& args, std::string_view key, const char* fallback) {
    return args.optional(key, decode_dialog_text).value_or(fallback);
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
    // Nothing else holds a native dialog: the reference it was made with ends with its answer.
    const GObjectPtr<GtkNativeDialog> answered(dialog);
    auto* pending = static_cast<PendingAnswer*>(data);
    g_autofree gchar* filename =
        response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)) : nullptr;
    pending->reply(open_dialog_answer(response, filename));
}

// A modal chooser of local files with one filter; answers through on_open_response, which
// also drops the reference it is returned with.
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

OpenFileRequest parse_open_request(const StrictArgs& args) {
    OpenFileRequest req;
    req.filter_name = args.required("filterName", decode_dialog_text);
    req.extensions = args.required("extensions", decode_extensions);
    return req;
}

SaveFileRequest parse_save_request(const StrictArgs& args) {
    SaveFileRequest req;
    req.file_name = args.required("fileName", decode_file_name);
    req.filter_name = args.required("filterName", decode_dialog_text);
    req.extensions = args.required("extensions", decode_extensions);
    req.contents =
        args.required("contents", [](const nlohmann::json& v) { return decode_short_string(v, kMaxSaveBytes); });
    return req;
}

AskRequest parse_ask_request(const StrictArgs& args) {
    AskRequest req;
    req.message = args.required("message", decode_dialog_text);
    req.title = text_or(args, "title", kAppTitle);
    req.kind = args.optional("kind", decode_message_kind).value_or(GTK_MESSAGE_WARNING);
    req.ok_label = text_or(args, "okLabel", "نعم");
    req.cancel_label = text_or(args, "cancelLabel", "إلغاء");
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
                 [parent](const StrictArgs& args, ShellReply reply) {
                     OpenFileRequest request = parse_open_request(args);
                     show_open_dialog(parent, request,
                                      [reply](nlohmann::json answer) { reply.resolve(std::move(answer)); });
                 });
    services.add("dialog:ask", ServiceKind::async, {"message", "title", "kind", "okLabel", "cancelLabel"},
                 [parent](const StrictArgs& args, ShellReply reply) {
                     AskRequest request = parse_ask_request(args);
                     show_ask_dialog(parent, request,
                                     [reply](nlohmann::json answer) { reply.resolve(std::move(answer)); });
                 });
    services.add("dialog:save", ServiceKind::async, {"fileName", "filterName", "extensions", "contents"},
                 [parent, &jobs](const StrictArgs& args, ShellReply reply) {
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
