#include "platform/app_icon.hpp"

#include <cstddef>

#include <gtk/gtk.h>

#include <string>

extern "C" GResource* noravel_icons_get_resource(void);

namespace noravel {
namespace {
constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};
constexpr int kLargestTrayPixmap = 64;
}  // namespace

std::vector<GObjectPtr<GdkPixbuf>> load_app_icons() {
    // Referencing the bundle keeps its registration linked into the executable.
    if (noravel_icons_get_resource() == nullptr) return {};
    std::vector<GObjectPtr<GdkPixbuf>> icons;
    for (int size : kSizes) {
        std::string path = "/com/kelvadro/noravel/icons/" + std::to_string(size) + ".png";
        if (GdkPixbuf* p = gdk_pixbuf_new_from_resource(path.c_str(), nullptr)) icons.emplace_back(p);
    }
    return icons;
}

bool install_app_icon() {
    const std::vector<GObjectPtr<GdkPixbuf>> icons = load_app_icons();
    if (icons.empty()) return false;
    // The list only lends the pixbufs: GTK takes references of its own.
    g_autoptr(GList) list = nullptr;
    for (auto it = icons.rbegin(); it != icons.rend(); ++it) list = g_list_prepend(list, it->get());
    gtk_window_set_default_icon_list(list);
    g_autoptr(GList) installed = gtk_window_get_default_icon_list();
    return installed != nullptr;
}

GVariant* pixmap_variant(GdkPixbuf* pixbuf) {
    const int w = gdk_pixbuf_get_width(pixbuf);
    const int h = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const guchar* src = gdk_pixbuf_read_pixels(pixbuf);
    // Given up whole to the GBytes below.
    GByteArray* argb = g_byte_array_sized_new(static_cast<guint>(w * h * 4));
    for (int y = 0; y < h; ++y) {
        const guchar* row = src + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < w; ++x) {
            const guchar* px = row + static_cast<std::ptrdiff_t>(x) * channels;
            const guint8 pixel[4] = {alpha ? px[3] : guint8(255), px[0], px[1], px[2]};
            g_byte_array_append(argb, pixel, 4);
        }
    }
    g_autoptr(GBytes) bytes = g_byte_array_free_to_bytes(argb);
    GVariant* data = g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, bytes, TRUE);
    return g_variant_new("(ii@ay)", w, h, data);
}

GVariant* tray_icon_pixmaps() {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
    // The list is ours, its pixbufs are GTK's.
    g_autoptr(GList) icons = gtk_window_get_default_icon_list();
    for (GList* l = icons; l != nullptr; l = l->next) {
        auto* pixbuf = GDK_PIXBUF(l->data);
        if (gdk_pixbuf_get_width(pixbuf) <= kLargestTrayPixmap)
            g_variant_builder_add_value(&builder, pixmap_variant(pixbuf));
    }
    return g_variant_builder_end(&builder);
}

}  // namespace noravel
