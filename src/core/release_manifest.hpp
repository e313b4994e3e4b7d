// The release manifest, "latest.json" on the update server (written by scripts/release.py):
//
//   {
//     "version": "0.12.0",                    semantic version of the release
//     "notes": "…",                           release notes, plain text (may be empty or absent)
//     "pub_date": "2026-03-01T12:00:00Z",     publication time, RFC 3339 (may be empty or absent)
//     "platforms": {
//       "linux-x86_64": {                     "linux-" + the machine name, one entry per build
//         "url": "https://…/noravel-0.12.0-linux-x86_64.tar.gz",
//         "signature": "…"                    Base64 of the archive's .minisig file (see minisign.hpp)
//       }
//     }
//   }
//
// Keys are matched exactly, unknown keys ignored, duplicate keys refused.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "core/semver.hpp"

namespace noravel {

class ManifestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ReleaseManifest {
    std::string version;  // as written
    SemVer semver;
    std::string notes;
    std::string pub_date;
    // This build's platform entry, present only when parse_release_manifest found it.
    std::string url;
    std::string signature;
};

// Parses the manifest and picks `platform`'s entry. Throws ManifestError for text that is not
// a manifest, a version that is not a semantic version, a missing platform entry, or an
// archive address that is not https://.
ReleaseManifest parse_release_manifest(std::string_view text, std::string_view platform);

// Throws ManifestError unless `url` starts with "https://" and names a host.
void require_https(std::string_view url, std::string_view what);

// "noravel-<version>-<platform>": the archive's one top folder; the archive file is this
// name with ".tar.gz".
std::string release_folder_name(std::string_view version, std::string_view platform);

// The signed (trusted) comment binds the archive to its release: tab-separated fields
// "timestamp:…", "file:noravel-<version>-<platform>.tar.gz", "version:…", "platform:…".
// Throws ManifestError unless it names exactly `version` and `platform`, so an archive
// signed for one release cannot be offered as another.
void require_signed_for(std::string_view trusted_comment, std::string_view version, std::string_view platform);

}  // namespace noravel
