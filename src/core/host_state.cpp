#include "core/host_state.hpp"

#include <fstream>

#include <nlohmann/json.hpp>

#include "core/durable_file.hpp"

namespace noravel {

namespace {

constexpr const char* kCloseNotice = "closeNoticeShown";
constexpr const char* kDmabufOff = "dmabufRendererOff";

nlohmann::json read_object(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return nlohmann::json::object();
    nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    return doc.is_object() ? doc : nlohmann::json::object();
}

bool flag(const nlohmann::json& doc, const char* key) {
    const auto it = doc.find(key);
    return it != doc.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

HostState load_host_state(const std::filesystem::path& file) {
    const nlohmann::json doc = read_object(file);
    return HostState{flag(doc, kCloseNotice), flag(doc, kDmabufOff)};
}

void save_host_state(const std::filesystem::path& file, const HostState& state) {
    nlohmann::json doc = read_object(file);
    doc[kCloseNotice] = state.close_notice_shown;
    doc[kDmabufOff] = state.dmabuf_renderer_off;
    replace_file(file, doc.dump(1) + "\n", 0600);
}

}  // namespace noravel
