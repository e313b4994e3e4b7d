// The host's half of the bridge contract: the operations the host registers are exactly the
// lines of ui/bridge/operations.txt, which the page's own test holds its wrappers to.
#include "platform/operations.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace noravel {
namespace {

class NoNotifier final : public Notifier {
public:
    void notify(const std::string&, const std::string&, const std::string&) override {}
};

class NoEvents final : public EventEmitter {
public:
    void emit(const std::string&, const nlohmann::ordered_json&) override {}
};

class NoHttp final : public HttpClient {
public:
    std::unique_ptr<HttpSession> open_session() override { throw std::runtime_error("no network in this test"); }
};

TEST(Operations, TheHostRegistersExactlyThePageContractList) {
    NoNotifier notifier;
    NoEvents events;
    NoHttp http;
    JobRunner jobs;
    ShellServices services;
    register_shell_services(
        services, ServiceParts{notifier, nullptr, jobs,
                               std::make_shared<Updater>(UpdaterConfig{}, http, events, [] { return std::nullopt; }),
                               [](std::filesystem::path) {}, *parse_recitation_server(kDefaultRecitationServer),
                               [](std::function<void(bool)> done) { done(false); }});
    std::ifstream in(std::string(NORAVEL_SOURCE_DIR) + "/ui/bridge/operations.txt");
    ASSERT_TRUE(in) << "ui/bridge/operations.txt";
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(operation_list(services), expected.str())
        << "a page-callable operation was added or removed: update ui/bridge/operations.txt and its wrapper";
}

}  // namespace
}  // namespace noravel
