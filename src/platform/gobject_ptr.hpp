// Owning handles for GLib references kept beyond one scope (members, containers, captures):
// the reference goes with the handle. A reference that ends with its block uses g_autoptr.
#pragma once

#include <glib-object.h>

#include <memory>

namespace noravel {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GVariantUnref {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};

// Holds a full reference: sink a floating variant before handing it over.
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

// Frees a variant that no call took, sinking it first when it is floating. Null is allowed.
inline void discard_variant(GVariant* value) {
    if (value != nullptr) {
        const GVariantPtr sunk(g_variant_ref_sink(value));
    }
}

struct GMainContextUnref {
    void operator()(GMainContext* context) const { g_main_context_unref(context); }
};

using GMainContextPtr = std::unique_ptr<GMainContext, GMainContextUnref>;

}  // namespace noravel
