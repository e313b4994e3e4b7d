// Heap objects handed to GLib as callback user data, owned by unique_ptr on both sides.
#pragma once

#include <glib.h>

#include <memory>

namespace noravel {

// Gives up ownership of `value` to a GLib call that later calls delete_user_data<T>.
template <class T>
gpointer to_user_data(std::unique_ptr<T> value) {
    return value.release();
}

// The destroy notify matching to_user_data: takes the object back and deletes it.
template <class T>
void delete_user_data(gpointer data) {
    std::unique_ptr<T> owned(static_cast<T*>(data));
}

}  // namespace noravel
