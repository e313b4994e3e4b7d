// What the host itself remembers between starts, in one small file of its own (the page keeps
// the user's settings in its own storage).
#pragma once

#include <filesystem>

namespace noravel {

struct HostState {
    // The notice that closing the window leaves the app running (desktops without a tray).
    bool close_notice_shown = false;
    // The web view draws without the DMA-BUF renderer: it left the window blank here before.
    bool dmabuf_renderer_off = false;
};

// A missing, unreadable or damaged file, or a key of the wrong type, gives the defaults.
HostState load_host_state(const std::filesystem::path& file);

// Replaces the file durably (see durable_file.hpp); keys this version does not know are kept.
// Throws on failure.
void save_host_state(const std::filesystem::path& file, const HostState& state);

}  // namespace noravel
