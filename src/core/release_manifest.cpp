#include "core/release_manifest.hpp"

#include <map>

#include "core/strict_json.hpp"

namespace noravel {

namespace {

constexpr std::string_view kManifest = "latest.json";

std::string optional_text(const StrictArgs& args, std::string_view key) {
    return args.optional(key, decode_string).value_or("");
}

}  // namespace

void require_https(std::string_view url, std::string_view what) {
    constexpr std::string_view scheme = "https://";
    if (url.size() <= scheme.size() || url.substr(0, scheme.size()) != scheme || url[scheme.size()] == '/') {
        throw ManifestError(std::string(what) + " is not an https:// address: " + std::string(url));
    }
}

std::string release_folder_name(std::string_view version, std::string_view platform) {
    return "noravel-" + std::string(version) + "-" + std::string(platform);
}

void require_signed_for(std::string_view trusted_comment, std::string_view version, std::string_view platform) {
    std::map<std::string, std::string, std::less<>> fields;
    std::size_t from = 0;
    while (from <= trusted_comment.size()) {
        std::size_t at = trusted_comment.find('\t', from);
        if (at == std::string_view::npos) at = trusted_comment.size();
        const std::string_view field = trusted_comment.substr(from, at - from);
        const std::size_t colon = field.find(':');
        if (colon != std::string_view::npos) {
            // A field given twice could say two things; the comment means nothing then.
            if (!fields.emplace(std::string(field.substr(0, colon)), std::string(field.substr(colon + 1))).second) {
                throw ManifestError("the signed comment names `" + std::string(field.substr(0, colon)) + "` twice");
            }
        }
        from = at + 1;
    }
    const auto expect = [&](const char* key, const std::string& wanted) {
        const auto found = fields.find(key);
        if (found == fields.end()) {
            throw ManifestError("the signature names no " + std::string(key) + "; it was not made for release " +
                                std::string(version));
        }
        if (found->second != wanted) {
            throw ManifestError("the archive was signed for " + std::string(key) + " " + found->second + ", not " +
                                wanted);
        }
    };
    expect("version", std::string(version));
    expect("platform", std::string(platform));
    expect("file", release_folder_name(version, platform) + ".tar.gz");
}

ReleaseManifest parse_release_manifest(std::string_view text, std::string_view platform) {
    try {
        const StrictArgs args = StrictArgs::parse(kManifest, text);
        ReleaseManifest manifest;
        manifest.version = args.required("version", decode_string);
        const auto semver = parse_semver(manifest.version);
        if (!semver) throw ManifestError("the release version is not a semantic version: " + manifest.version);
        manifest.semver = *semver;
        manifest.notes = optional_text(args, "notes");
        manifest.pub_date = optional_text(args, "pub_date");
        const nlohmann::json* platforms = args.find("platforms");
        if (!platforms || !platforms->is_object()) throw ManifestError("the release manifest has no platforms");
        const auto entry = platforms->find(platform);
        if (entry == platforms->end() || !entry->is_object()) {
            throw ManifestError("the release has no package for " + std::string(platform));
        }
        const auto field = [&](const char* key) {
            const auto value = entry->find(key);
            if (value == entry->end() || !value->is_string()) {
                throw ManifestError("the package for " + std::string(platform) + " has no `" + key + "`");
            }
            return value->get<std::string>();
        };
        manifest.url = field("url");
        manifest.signature = field("signature");
        require_https(manifest.url, "the package address");
        return manifest;
    } catch (const ArgumentError& e) {
        throw ManifestError("invalid release manifest: " + (e.key().empty() ? "" : "`" + e.key() + "`: ") + e.detail());
    }
}

}  // namespace noravel
