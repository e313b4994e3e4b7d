#include "platform/bridge.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using noravel::CommandAnswer;
using noravel::PageBridge;

void drain_main_loop() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

class BridgeEvents : public ::testing::Test {
protected:
    BridgeEvents() : bridge([](std::string_view, std::string_view) { return CommandAnswer{}; }) {
        bridge.set_script_runner([this](const std::string& script) { scripts.push_back(script); });
    }
    std::string script(const char* name, const char* payload) const {
        return std::string("window.__NORAVEL__&&window.__NORAVEL__.__emit(\"") + name + "\"," + payload + ")";
    }
    PageBridge bridge;
    std::vector<std::string> scripts;
};

TEST_F(BridgeEvents, HoldsEventsUntilThePageIsReadyThenDeliversThemInOrder) {
    std::thread([&] {
        bridge.emit("adhan-state", true);
        bridge.emit("recitation-progress", nlohmann::ordered_json{{"key", "k"}, {"done", 1}, {"total", 7}});
    }).join();
    bridge.emit("adhan-state", false);
    drain_main_loop();
    EXPECT_TRUE(scripts.empty());

    bridge.page_ready();
    drain_main_loop();
    EXPECT_EQ(scripts, (std::vector<std::string>{
                           script("adhan-state", "true"),
                           script("recitation-progress", R"({"key":"k","done":1,"total":7})"),
                           script("adhan-state", "false"),
                       }));
}

TEST_F(BridgeEvents, ANewDocumentHoldsEventsAgainUntilItIsReady) {
    bridge.page_ready();
    bridge.emit("adhan-state", true);
    drain_main_loop();
    ASSERT_EQ(scripts.size(), 1u);

    bridge.page_reset();
    bridge.emit("adhan-state", false);
    drain_main_loop();
    EXPECT_EQ(scripts.size(), 1u);
    bridge.page_ready();
    drain_main_loop();
    EXPECT_EQ(scripts.back(), script("adhan-state", "false"));
}

TEST_F(BridgeEvents, KeepsTheNewestEventsWhenTheQueueOverflows) {
    for (std::size_t i = 0; i < PageBridge::kMaxPendingEvents + 5; ++i) bridge.emit("n", i);
    bridge.page_ready();
    drain_main_loop();
    ASSERT_EQ(scripts.size(), PageBridge::kMaxPendingEvents);
    EXPECT_EQ(scripts.front(), script("n", "5"));
}

TEST(BridgeMessages, RefusesEveryMessageWhileNoPageOfOursIsShown) {
    bool ran = false;
    PageBridge bridge([&](std::string_view, std::string_view) {
        ran = true;
        return CommandAnswer{true, "null"};
    });
    std::string envelope;
    bridge.handle_message(R"({"kind":"invoke","name":"stop_adhan","args":"{}"})",
                          [&](std::string e) { envelope = std::move(e); });
    EXPECT_EQ(envelope, R"({"ok":false,"error":"forbidden"})");
    EXPECT_FALSE(ran);
}

}  // namespace
