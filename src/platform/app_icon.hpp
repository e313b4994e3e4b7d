// The application icon, embedded in the executable at the usual sizes.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

#include <vector>

#include "platform/gobject_ptr.hpp"

namespace noravel {

// Every embedded size, smallest first.
std::vector<GObjectPtr<GdkPixbuf>> load_app_icons();

// Makes the icon every window's default. False when no size could be loaded.
bool install_app_icon();

// The default window icon as StatusNotifierItem pixmaps, a(iiay) with ARGB32 pixels in
// network byte order, at the sizes a tray draws (up to 64 px). Floating reference.
GVariant* tray_icon_pixmaps();

// One pixbuf as (iiay).
GVariant* pixmap_variant(GdkPixbuf* pixbuf);

}  // namespace noravel
