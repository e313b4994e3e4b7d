// The embedded application icon and its conversion into tray pixmaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/app_icon.hpp"

using namespace noravel;

namespace {

struct Pixmap {
    int width, height;
    std::vector<std::uint8_t> argb;
};

Pixmap unpack(GVariant* v) {
    g_variant_ref_sink(v);
    Pixmap p{};
    GVariant* data = nullptr;
    g_variant_get(v, "(ii@ay)", &p.width, &p.height, &data);
    gsize n = 0;
    auto* bytes = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(data, &n, 1));
    p.argb.assign(bytes, bytes + n);
    g_variant_unref(data);
    g_variant_unref(v);
    return p;
}

GdkPixbuf* pixbuf_from(const std::vector<std::vector<std::uint8_t>>& rows, bool alpha) {
    const int channels = alpha ? 4 : 3;
    const int width = static_cast<int>(rows[0].size()) / channels;
    GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, width, static_cast<int>(rows.size()));
    guchar* px = gdk_pixbuf_get_pixels(p);
    const int stride = gdk_pixbuf_get_rowstride(p);
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t i = 0; i < rows[y].size(); ++i) px[y * stride + i] = rows[y][i];
    return p;
}

}  // namespace

TEST(AppIcon, SquareSizesInOrderWithThoseTheTrayAndWindowManagersAskFor) {
    const std::vector<GObjectPtr<GdkPixbuf>> icons = load_app_icons();
    std::vector<int> sizes;
    for (const auto& icon : icons) {
        GdkPixbuf* p = icon.get();
        EXPECT_EQ(gdk_pixbuf_get_width(p), gdk_pixbuf_get_height(p));
        EXPECT_TRUE(gdk_pixbuf_get_has_alpha(p));
        sizes.push_back(gdk_pixbuf_get_width(p));
    }
    EXPECT_TRUE(std::is_sorted(sizes.begin(), sizes.end()));
    EXPECT_EQ(std::adjacent_find(sizes.begin(), sizes.end()), sizes.end()) << "a size twice";
    for (const int wanted : {16, 22, 48})
        EXPECT_NE(std::find(sizes.begin(), sizes.end(), wanted), sizes.end()) << wanted;
}

TEST(AppIcon, PixmapsAreArgbInNetworkOrder) {
    struct Case {
        std::vector<std::vector<std::uint8_t>> rows;
        bool alpha;
        Pixmap expected;
    };
    const std::vector<Case> cases = {
        // RGBA: alpha moves to the front of each pixel.
        {{{10, 20, 30, 40, 50, 60, 70, 255}}, true, {2, 1, {40, 10, 20, 30, 255, 50, 60, 70}}},
        // RGB without alpha is opaque; rows padded to the stride are read without the padding.
        {{{1, 2, 3, 4, 5, 6, 7, 8, 9}, {11, 12, 13, 14, 15, 16, 17, 18, 19}},
         false,
         {3, 2, {255, 1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 11, 12, 13, 255, 14, 15, 16, 255, 17, 18, 19}}},
    };
    for (const auto& c : cases) {
        GdkPixbuf* p = pixbuf_from(c.rows, c.alpha);
        Pixmap got = unpack(pixmap_variant(p));
        g_object_unref(p);
        EXPECT_EQ(got.width, c.expected.width);
        EXPECT_EQ(got.height, c.expected.height);
        EXPECT_EQ(got.argb, c.expected.argb);
    }
}
