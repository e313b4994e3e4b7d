// The page's dialogs: request checks, filters, what each response answers and how a saved file
// is written. The shown dialogs are driven by emitting their responses, so no person is needed.
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/job_runner.hpp"
#include "platform/dialogs.hpp"
#include "platform/shell_services.hpp"
#include "test_support.hpp"

using namespace noravel;
using nlohmann::json;

namespace {

namespace fs = std::filesystem;

struct TempFolder {
    fs::path path;
    TempFolder() {
        gchar* dir = g_dir_make_tmp("noravel-save-XXXXXX", nullptr);
        path = dir;
        g_free(dir);
    }
    ~TempFolder() { fs::remove_all(path); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(path)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

using platform_test::read_file;

// The page's arguments as the registry hands them over.
StrictArgs args_of(const json& a) { return StrictArgs::parse("dialog", a.dump()); }
OpenFileRequest open_request(const json& a) { return parse_open_request(args_of(a)); }
AskRequest ask_request(const json& a) { return parse_ask_request(args_of(a)); }
SaveFileRequest save_request(const json& a) { return parse_save_request(args_of(a)); }

}  // namespace

TEST(DialogPatterns, MatchEveryLetterCase) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"mp3", "*.[mM][pP]3"}, {"flac", "*.[fF][lL][aA][cC]"}, {"M4A", "*.[mM]4[aA]"}, {"ogg", "*.[oO][gG][gG]"}};
    for (const auto& [ext, pattern] : cases) EXPECT_EQ(case_insensitive_pattern(ext), pattern);
}

TEST(DialogAnswers, OpenAnswersTheAbsolutePathOnlyWhenAccepted) {
    struct Case {
        int response;
        const char* file;
        json expected;
    };
    const Case cases[] = {
        {GTK_RESPONSE_ACCEPT, "/home/u/أذان.mp3", "/home/u/أذان.mp3"},
        {GTK_RESPONSE_CANCEL, "/home/u/a.mp3", nullptr},
        {GTK_RESPONSE_DELETE_EVENT, nullptr, nullptr},
        {GTK_RESPONSE_ACCEPT, nullptr, nullptr},
        {GTK_RESPONSE_ACCEPT, "relative.mp3", nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(open_dialog_answer(c.response, c.file), c.expected) << c.response;
}

TEST(DialogAnswers, AskIsTrueOnlyOnConfirm) {
    EXPECT_EQ(ask_dialog_answer(GTK_RESPONSE_YES), json(true));
    for (int r :
         {GTK_RESPONSE_CANCEL, GTK_RESPONSE_DELETE_EVENT, GTK_RESPONSE_NO, GTK_RESPONSE_NONE, GTK_RESPONSE_CLOSE})
        EXPECT_EQ(ask_dialog_answer(r), json(false)) << r;
}

TEST(DialogRequests, MalformedArgumentsAreRefused) {
    const std::vector<json> bad_open = {
        json::object(),
        {{"filterName", "ملفات صوتية"}},
        {{"filterName", 3}, {"extensions", {"mp3"}}},
        {{"filterName", "x"}, {"extensions", "mp3"}},
        {{"filterName", "x"}, {"extensions", {"mp3", 4}}},
        {{"filterName", "x"}, {"extensions", {""}}},
        {{"filterName", "x"}, {"extensions", {"*"}}},
        {{"filterName", "x"}, {"extensions", {"mp3]"}}},
        {{"filterName", "x"}, {"extensions", {std::string(kMaxExtensionBytes + 1, 'a')}}},
        {{"filterName", "x"}, {"extensions", std::vector<std::string>(kMaxExtensions + 1, "mp3")}},
        {{"filterName", std::string(kMaxDialogTextBytes + 1, 'x')}, {"extensions", {"mp3"}}},
        json::array(),
    };
    for (const auto& a : bad_open) EXPECT_THROW(open_request(a), ArgumentError) << a.dump().substr(0, 120);
    const std::vector<json> bad_ask = {json::object(),
                                       {{"message", 1}},
                                       {{"message", "m"}, {"okLabel", false}},
                                       {{"message", "m"}, {"kind", "loud"}},
                                       {{"message", std::string(kMaxDialogTextBytes + 1, 'x')}}};
    for (const auto& a : bad_ask) EXPECT_THROW(ask_request(a), ArgumentError) << a.dump().substr(0, 120);
}

TEST(DialogRequests, SaveTakesAPlainNameAndBoundedContents) {
    const json good = {{"fileName", "مواقيت الصلاة - لندن - 2025.ics"},
                       {"filterName", "تقويم"},
                       {"extensions", {"ics"}},
                       {"contents", "BEGIN:VCALENDAR\r\n"}};
    SaveFileRequest r = save_request(good);
    EXPECT_EQ(r.file_name, "مواقيت الصلاة - لندن - 2025.ics");
    EXPECT_EQ(r.extensions, std::vector<std::string>{"ics"});
    EXPECT_EQ(r.contents, "BEGIN:VCALENDAR\r\n");

    const auto with = [&](const char* key, json value) {
        json a = good;
        a[key] = std::move(value);
        return a;
    };
    json no_name = good;
    no_name.erase("fileName");
    const std::vector<json> bad = {
        no_name,
        with("fileName", ""),
        with("fileName", "../a.ics"),
        with("fileName", "/tmp/a.ics"),
        with("fileName", ".."),
        with("fileName", "a\nb.ics"),
        with("fileName", std::string(256, 'a')),
        with("extensions", {"ics", "*"}),
        with("contents", 12),
        with("contents", nullptr),
        with("contents", std::string(kMaxSaveBytes + 1, 'x')),
    };
    for (const auto& a : bad) EXPECT_THROW(save_request(a), ArgumentError) << a.dump().substr(0, 120);
    // A name that is not UTF-8 never gets past the reading of the arguments.
    EXPECT_THROW(StrictArgs::parse("dialog:save", "{\"fileName\":\"\xff\xfe.ics\"}"), ArgumentError);
    EXPECT_NO_THROW(save_request(with("contents", std::string(kMaxSaveBytes, 'x'))));
}

TEST(DialogRequests, AskFillsTheUsualTextsWhenLeftOut) {
    AskRequest r = ask_request({{"message", "حذف؟"}});
    EXPECT_EQ(r.title, "نورافل");
    EXPECT_EQ(r.ok_label, "نعم");
    EXPECT_EQ(r.cancel_label, "إلغاء");
    EXPECT_EQ(r.kind, GTK_MESSAGE_WARNING);
    EXPECT_EQ(ask_request({{"message", "m"}, {"kind", "error"}}).kind, GTK_MESSAGE_ERROR);
}

// --- shown dialogs: a display of our own when the environment has none ---

class ShownDialogs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // No stray session services from a test process.
        setenv("NO_AT_BRIDGE", "1", 1);
        setenv("GIO_USE_VFS", "local", 1);
        setenv("GSETTINGS_BACKEND", "memory", 1);
        if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr)
            setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/noravel-tests", 1);
        if (gtk_init_check(nullptr, nullptr)) return;
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        xvfb_ = fork();
        if (xvfb_ == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "800x600x24",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        setenv("DISPLAY", (":" + number).c_str(), 1);
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    }

    static void TearDownTestSuite() {
        if (xvfb_ > 0) {
            kill(xvfb_, SIGTERM);
            waitpid(xvfb_, nullptr, 0);
        }
    }

    static void drain() {
        while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    }

    // Answers seen by the page, in order.
    std::vector<json> answers_;
    DialogAnswer record() {
        return [this](json v) { answers_.push_back(std::move(v)); };
    }

    inline static pid_t xvfb_ = 0;
};

TEST_F(ShownDialogs, AskAnswersFalseOnCancelAndCloseAndTrueOnConfirm) {
    AskRequest req = ask_request({{"message", "إيقاف التنزيل؟"},
                                  {"title", "نورافل"},
                                  {"kind", "warning"},
                                  {"okLabel", "نعم"},
                                  {"cancelLabel", "إلغاء"}});
    const std::vector<std::pair<int, json>> cases = {
        {GTK_RESPONSE_CANCEL, false}, {GTK_RESPONSE_DELETE_EVENT, false}, {GTK_RESPONSE_YES, true}};
    for (const auto& [response, expected] : cases) {
        answers_.clear();
        GtkWidget* dialog = show_ask_dialog(nullptr, req, record());
        drain();
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "نورافل");
        EXPECT_TRUE(gtk_widget_get_visible(dialog));
        EXPECT_EQ(gtk_widget_get_direction(dialog), GTK_TEXT_DIR_RTL);
        // The two buttons carry the page's labels.
        GtkWidget* yes = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_YES);
        GtkWidget* no = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        ASSERT_TRUE(yes && no);
        EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(yes)), "نعم");
        EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(no)), "إلغاء");
        GtkMessageType kind;
        g_object_get(dialog, "message-type", &kind, nullptr);
        EXPECT_EQ(kind, GTK_MESSAGE_WARNING);

        gtk_dialog_response(GTK_DIALOG(dialog), response);
        drain();
        EXPECT_EQ(answers_, std::vector<json>{expected}) << response;
    }
}

TEST_F(ShownDialogs, AskDestroyedWithoutAResponseAnswersFalseOnce) {
    GtkWidget* dialog = show_ask_dialog(nullptr, ask_request({{"message", "m"}}), record());
    drain();
    gtk_widget_destroy(dialog);
    drain();
    EXPECT_EQ(answers_, std::vector<json>{false});
}

TEST_F(ShownDialogs, OpenHasOneAudioFilterAndAnswersNullOnCancel) {
    OpenFileRequest req =
        open_request({{"filterName", "ملفات صوتية"}, {"extensions", {"mp3", "wav", "ogg", "m4a", "flac"}}});
    GtkFileChooserNative* dialog = show_open_dialog(nullptr, req, record());
    drain();
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    EXPECT_FALSE(gtk_file_chooser_get_select_multiple(chooser));
    EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_OPEN);
    GSList* filters = gtk_file_chooser_list_filters(chooser);
    ASSERT_EQ(g_slist_length(filters), 1u);
    auto* filter = GTK_FILE_FILTER(filters->data);
    g_slist_free(filters);
    EXPECT_STREQ(gtk_file_filter_get_name(filter), "ملفات صوتية");
    const std::vector<std::pair<const char*, bool>> names = {
        {"adhan.mp3", true}, {"ADHAN.MP3", true}, {"a.Wav", true},      {"a.ogg", true}, {"a.M4a", true},
        {"a.flac", true},    {"a.txt", false},    {"a.mp3.exe", false}, {"mp3", false}};
    for (const auto& [name, shown] : names) {
        GtkFileFilterInfo info{};
        info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
        info.display_name = name;
        EXPECT_EQ(bool(gtk_file_filter_filter(filter, &info)), shown) << name;
    }

    g_signal_emit_by_name(dialog, "response", GTK_RESPONSE_CANCEL);
    drain();
    EXPECT_EQ(answers_, std::vector<json>{nullptr});
}

TEST_F(ShownDialogs, OpenAnswersTheChosenFile) {
    gchar* dir = g_dir_make_tmp("noravel-dialog-XXXXXX", nullptr);
    ASSERT_NE(dir, nullptr);
    const std::string file = std::string(dir) + "/أذان الفجر.mp3";
    ASSERT_TRUE(g_file_set_contents(file.c_str(), "x", 1, nullptr));
    GtkFileChooserNative* dialog =
        show_open_dialog(nullptr, open_request({{"filterName", "ملفات صوتية"}, {"extensions", {"mp3"}}}), record());
    drain();
    ASSERT_TRUE(gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(dialog), file.c_str()));
    // The chooser selects the file once its folder has loaded, which happens off the loop.
    gchar* selected = nullptr;
    for (gint64 until = g_get_monotonic_time() + 10 * G_USEC_PER_SEC; !selected && g_get_monotonic_time() < until;) {
        gtk_main_iteration_do(FALSE);
        g_usleep(10000);
        selected = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    }
    ASSERT_NE(selected, nullptr);
    g_free(selected);
    g_signal_emit_by_name(dialog, "response", GTK_RESPONSE_ACCEPT);
    drain();
    EXPECT_EQ(answers_, std::vector<json>{file});
    g_unlink(file.c_str());
    g_rmdir(dir);
    g_free(dir);
}

TEST_F(ShownDialogs, SaveOffersTheSuggestedNameConfirmsOverwritesAndCancelIsNoError) {
    SaveFileRequest req = save_request(
        {{"fileName", "مواقيت الصلاة.csv"}, {"filterName", "جدول بيانات"}, {"extensions", {"csv"}}, {"contents", "x"}});
    GtkFileChooserNative* dialog = show_save_dialog(nullptr, req, record());
    drain();
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_SAVE);
    EXPECT_TRUE(gtk_file_chooser_get_do_overwrite_confirmation(chooser));
    gchar* name = gtk_file_chooser_get_current_name(chooser);
    EXPECT_STREQ(name, "مواقيت الصلاة.csv");
    g_free(name);
    GSList* filters = gtk_file_chooser_list_filters(chooser);
    ASSERT_EQ(g_slist_length(filters), 1u);
    EXPECT_STREQ(gtk_file_filter_get_name(GTK_FILE_FILTER(filters->data)), "جدول بيانات");
    g_slist_free(filters);

    g_signal_emit_by_name(dialog, "response", GTK_RESPONSE_CANCEL);
    drain();
    EXPECT_EQ(answers_, std::vector<json>{nullptr});
}

// The whole service: the dialog the page's call opens, answered, then the file written off the
// main loop and the saved path answered.
TEST_F(ShownDialogs, SaveServiceWritesTheChosenFileAndAnswersItsPath) {
    ShellServices services;
    JobRunner jobs(1);
    register_dialog_services(services, nullptr, jobs);
    struct Sink final : ShellReplySink {
        std::mutex mutex;
        std::vector<std::pair<bool, json>> got;
        void answer(bool ok, json value, std::string error) override {
            std::lock_guard lock(mutex);
            got.emplace_back(ok, ok ? std::move(value) : json(error));
        }
        std::size_t count() {
            std::lock_guard lock(mutex);
            return got.size();
        }
    };
    gchar* tmp = g_dir_make_tmp("noravel-save-XXXXXX", nullptr);
    const std::string folder = tmp;
    g_free(tmp);
    const std::string contents =
        "\xEF\xBB\xBF"
        "التاريخ,الفجر\r\n2025-01-01,06:13\r\n";
    const json args = {
        {"fileName", "جدول.csv"}, {"filterName", "جدول بيانات"}, {"extensions", {"csv"}}, {"contents", contents}};

    // The open save dialog among the toplevels (a plain file chooser when no portal answers).
    const auto open_chooser = [] {
        GtkFileChooser* found = nullptr;
        GList* windows = gtk_window_list_toplevels();
        for (GList* w = windows; w; w = w->next)
            if (GTK_IS_FILE_CHOOSER_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)) &&
                gtk_file_chooser_get_action(GTK_FILE_CHOOSER(w->data)) == GTK_FILE_CHOOSER_ACTION_SAVE)
                found = GTK_FILE_CHOOSER(w->data);
        g_list_free(windows);
        return found;
    };
    const auto answered = [&](Sink& sink) {
        for (gint64 until = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
             sink.count() == 0 && g_get_monotonic_time() < until;) {
            gtk_main_iteration_do(FALSE);
            g_usleep(5000);
        }
        return sink.count() == 1;
    };

    auto saved = std::make_shared<Sink>();
    services.call("dialog:save", args, ShellReply(saved));
    drain();
    GtkFileChooser* chooser = open_chooser();
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(gtk_file_chooser_set_current_folder(chooser, folder.c_str()));
    gtk_file_chooser_set_current_name(chooser, "جدول.csv");
    gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    ASSERT_TRUE(answered(*saved));
    EXPECT_EQ(saved->got[0], (std::pair<bool, json>{true, folder + "/جدول.csv"}));
    EXPECT_EQ(read_file(folder + "/جدول.csv"), contents);

    // Cancelled: null, no error, nothing written.
    auto cancelled = std::make_shared<Sink>();
    services.call("dialog:save", args, ShellReply(cancelled));
    drain();
    chooser = open_chooser();
    ASSERT_NE(chooser, nullptr);
    gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
    ASSERT_TRUE(answered(*cancelled));
    EXPECT_EQ(cancelled->got[0], (std::pair<bool, json>{true, nullptr}));
    std::filesystem::remove_all(folder);
}

// --- writing a saved file ---

TEST(SavedFiles, WriteTheWholeTextAndReplaceAnOldFileKeepingItsPermissions) {
    TempFolder dir;
    const fs::path file = dir.path / "مواقيت.ics";
    const std::string year(700 * 1024, 'x');
    write_saved_file(file.string(), year);
    EXPECT_EQ(read_file(file), year);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"مواقيت.ics"});  // no temporary file left

    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    write_saved_file(file.string(), "BEGIN:VCALENDAR\r\n");
    EXPECT_EQ(read_file(file), "BEGIN:VCALENDAR\r\n");
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"مواقيت.ics"});
}

TEST(SavedFiles, FailuresAreWordedForTheUserAndLeaveNothingBehind) {
    TempFolder dir;
    // A folder that does not exist.
    try {
        write_saved_file((dir.path / "gone" / "a.csv").string(), "x");
        ADD_FAILURE() << "no error for a missing folder";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "المجلد المختار غير موجود.");
    }
    // A folder stands under the chosen name.
    fs::create_directories(dir.path / "a.csv" / "inside");
    try {
        write_saved_file((dir.path / "a.csv").string(), "x");
        ADD_FAILURE() << "no error for a folder in the way";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "يوجد مجلد بهذا الاسم. اختر اسماً آخر.");
    }
    EXPECT_EQ(dir.names(), std::vector<std::string>{"a.csv"});
    EXPECT_TRUE(fs::is_directory(dir.path / "a.csv" / "inside"));
}

TEST(SavedFiles, ErrorTextsNameTheCauseInArabic) {
    EXPECT_EQ(save_error_text(ENOSPC), "لا توجد مساحة كافية لحفظ الملف.");
    EXPECT_EQ(save_error_text(EACCES), "لا يُسمح بالحفظ في هذا المجلد. اختر مجلداً آخر.");
    EXPECT_EQ(save_error_text(EROFS), "هذا المكان للقراءة فقط. اختر مجلداً آخر.");
    // Anything else still says what happened, in the system's words.
    EXPECT_EQ(save_error_text(EIO).rfind("تعذّر حفظ الملف (", 0), 0u);
}

TEST(SavedFiles, OversizedOrMalformedRequestsAreRefusedWithoutADialog) {
    ShellServices services;
    JobRunner jobs(1);
    register_dialog_services(services, nullptr, jobs);
    struct Sink final : ShellReplySink {
        std::vector<std::pair<bool, std::string>> got;
        void answer(bool ok, json, std::string error) override { got.emplace_back(ok, std::move(error)); }
    };
    const std::vector<json> bad = {
        {{"fileName", "a.ics"},
         {"filterName", "x"},
         {"extensions", {"ics"}},
         {"contents", std::string(kMaxSaveBytes + 1, 'x')}},
        {{"fileName", "a/b.ics"}, {"filterName", "x"}, {"extensions", {"ics"}}, {"contents", ""}},
        {{"fileName", "a.ics"}, {"filterName", "x"}, {"extensions", {"ics"}}, {"contents", ""}, {"path", "/etc"}},
    };
    const char* named[] = {"contents", "fileName", "path"};
    for (std::size_t i = 0; i < bad.size(); ++i) {
        auto sink = std::make_shared<Sink>();
        services.call("dialog:save", bad[i], ShellReply(sink));
        ASSERT_EQ(sink->got.size(), 1u);
        EXPECT_FALSE(sink->got[0].first);
        EXPECT_NE(sink->got[0].second.find(named[i]), std::string::npos) << sink->got[0].second;
    }
}
