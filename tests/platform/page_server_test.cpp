#include "platform/page_server.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/bridge.hpp"

namespace {

using noravel::content_type_for;
using noravel::page_resource_path;

TEST(PageResourcePath, MapsUrlPathsIntoTheBundle) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"", "index.html"},
        {"/", "index.html"},
        {"/index.html", "index.html"},
        {"/assets/index-abc.js", "assets/index-abc.js"},
        {"/assets/f%20g.woff2", "assets/f g.woff2"},
        {"/../etc/passwd", std::nullopt},
        {"/assets/../index.html", std::nullopt},
        {"/assets/%2e%2e/x", std::nullopt},
        {"/assets/./x", std::nullopt},
        {"/assets//x", std::nullopt},
        {"/assets/", std::nullopt},
        {"/bad%zz", std::nullopt},
        {"/nul%00", std::nullopt},
    };
    for (const auto& [url, expected] : cases) EXPECT_EQ(page_resource_path(url), expected) << url;
}

TEST(ContentType, FollowsTheExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"index.html", "text/html; charset=utf-8"},
        {"assets/a.JS", "text/javascript; charset=utf-8"},
        {"assets/a.css", "text/css; charset=utf-8"},
        {"data/quran.json", "application/json"},
        {"fonts/kufi.woff2", "font/woff2"},
        {"fonts/hafs.ttf", "font/ttf"},
        {"art/sky.svg", "image/svg+xml"},
        {"r1/001001.mp3", "audio/mpeg"},
        {"no-extension", "application/octet-stream"},
        {"dir.v2/file", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

TEST(ReplyEnvelope, CarriesValuesAsJsonAndErrorsAsStrings) {
    EXPECT_EQ(noravel::reply_envelope(true, "3"), R"({"ok":true,"value":3})");
    EXPECT_EQ(noravel::reply_envelope(true, R"({"id":1})"), R"({"ok":true,"value":{"id":1}})");
    EXPECT_EQ(noravel::reply_envelope(false, "unknown command: x \"q\""),
              R"({"ok":false,"error":"unknown command: x \"q\""})");
    // Text that is not UTF-8 (a file name from the system) still makes valid JSON.
    EXPECT_EQ(noravel::reply_envelope(false, "bad \xff"), "{\"ok\":false,\"error\":\"bad \xEF\xBF\xBD\"}");
}

}  // namespace
