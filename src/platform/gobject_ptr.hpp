// Owning handle for one GObject reference: the reference goes with the handle.
#pragma once

#include <glib-object.h>

#include <memory>

namespace noravel {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

}  // namespace noravel
