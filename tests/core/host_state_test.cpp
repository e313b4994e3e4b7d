#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/host_state.hpp"
#include "temp_resources.hpp"

namespace noravel {
namespace {

std::string read(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// An empty folder of its own inside a throw-away one.
std::filesystem::path empty_folder(const test::TempResources& res) {
    const auto folder = res.root() / "state";
    std::filesystem::create_directories(folder);
    return folder;
}

TEST(HostState, WhatIsSavedIsReadBackByTheNextStart) {
    test::TempResources res({});
    const auto folder = empty_folder(res);
    const auto file = folder / "host-state.json";
    save_host_state(file, HostState{.close_notice_shown = true, .dmabuf_renderer_off = false});
    auto state = load_host_state(file);
    EXPECT_TRUE(state.close_notice_shown);
    EXPECT_FALSE(state.dmabuf_renderer_off);
    state.dmabuf_renderer_off = true;
    save_host_state(file, state);
    state = load_host_state(file);
    EXPECT_TRUE(state.close_notice_shown);
    EXPECT_TRUE(state.dmabuf_renderer_off);
    // Written whole, with no temporary file left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

TEST(HostState, AMissingOrDamagedFileGivesTheDefaults) {
    test::TempResources res({});
    const auto file = res.root() / "host-state.json";
    for (const char* damaged :
         {"", "{", "[true]", "null", "{\"closeNoticeShown\": \"yes\", \"dmabufRendererOff\": 1}", "\x00\xff binary"}) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;
        const auto state = load_host_state(file);
        EXPECT_FALSE(state.close_notice_shown) << damaged;
        EXPECT_FALSE(state.dmabuf_renderer_off) << damaged;
    }
    const auto missing = load_host_state(res.root() / "missing.json");
    EXPECT_FALSE(missing.close_notice_shown);
    EXPECT_FALSE(missing.dmabuf_renderer_off);
}

TEST(HostState, KeysOfALaterVersionSurviveASave) {
    test::TempResources res({});
    const auto file = res.root() / "host-state.json";
    std::ofstream(file) << R"({"laterKey": [1, 2], "dmabufRendererOff": true})";
    save_host_state(file, HostState{.close_notice_shown = true, .dmabuf_renderer_off = false});
    const auto doc = nlohmann::json::parse(read(file));
    EXPECT_EQ(doc["laterKey"], nlohmann::json::array({1, 2}));
    EXPECT_EQ(doc["closeNoticeShown"], true);
    EXPECT_EQ(doc["dmabufRendererOff"], false);
}

TEST(HostState, AFailedSaveThrowsAndLeavesNothing) {
    test::TempResources res({});
    const auto folder = empty_folder(res);
    EXPECT_THROW(save_host_state(folder / "no-such-folder" / "host-state.json", HostState{}), std::runtime_error);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 0);
}

}  // namespace
}  // namespace noravel
