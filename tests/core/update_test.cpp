// The platform-free pieces of self-update: version order, the release manifest, minisign
// signatures (including ones made by minisign itself) and the per-user install switch.
#include <gtest/gtest.h>

#include <fstream>

#include "core/install_tree.hpp"
#include "core/minisign.hpp"
#include "core/release_manifest.hpp"
#include "core/semver.hpp"
#include "update_fixture.hpp"

namespace noravel::test {
namespace {

// --- versions ---

TEST(SemVer, AcceptsOnlyStrictVersions) {
    for (const char* good : {"0.11.0", "1.0.0-alpha.1", "1.0.0-0.3.7", "1.0.0-x-y.7.z.92", "1.0.0+20130313144700",
                             "1.0.0-beta+exp.sha.5114f85", "18446744073709551615.0.0"}) {
        EXPECT_TRUE(parse_semver(good)) << good;
    }
    for (const char* bad : {"", "1", "1.0", "1.0.0.0", "v1.0.0", "01.0.0", "1.00.0", "1.0.0-", "1.0.0-01", "1.0.0-a..b",
                            "1.0.0+", "1.0.0+a_b", " 1.0.0", "1.0.0 ", "1.-1.0", "18446744073709551616.0.0", "١.٠.٠"}) {
        EXPECT_FALSE(parse_semver(bad)) << bad;
    }
}

TEST(SemVer, PrecedenceFollowsTheRules) {
    // Each is lower than the next.
    const std::vector<const char*> chain = {"0.9.0",      "0.10.0",       "0.11.0-rc.1",   "0.11.0",
                                            "0.11.1",     "1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta",
                                            "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",
                                            "1.0.0",      "2.0.0",        "2.1.0",         "2.1.1",
                                            "10.0.0"};
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
        const auto low = *parse_semver(chain[i]), high = *parse_semver(chain[i + 1]);
        EXPECT_TRUE(low < high) << chain[i] << " < " << chain[i + 1];
        EXPECT_TRUE(high > low) << chain[i + 1] << " > " << chain[i];
    }
    EXPECT_TRUE(*parse_semver("1.0.0+a") == *parse_semver("1.0.0+b"));
    EXPECT_FALSE(*parse_semver("0.11.0+build.9") > *parse_semver("0.11.0"));
}

// --- signatures ---

const fs::path kMinisign = fs::path(NORAVEL_CORE_TEST_DIR) / "minisign";

std::string b64_of(const std::string& text) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 3) {
        unsigned n = static_cast<unsigned char>(text[i]) << 16;
        if (i + 1 < text.size()) n |= static_cast<unsigned char>(text[i + 1]) << 8;
        if (i + 2 < text.size()) n |= static_cast<unsigned char>(text[i + 2]);
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += i + 1 < text.size() ? digits[(n >> 6) & 63] : '=';
        out += i + 2 < text.size() ? digits[n & 63] : '=';
    }
    return out;
}

std::string fixture_key() {
    std::string key = read_text(kMinisign / "public-key.txt");
    while (!key.empty() && key.back() == '\n') key.pop_back();
    return key;
}

TEST(Minisign, TheBuildKeyIsTheBase64OfTheKeyFile) {
    const std::string key = fixture_key();
    EXPECT_EQ(key.size(), 152u);
    EXPECT_EQ(key_id_hex(parse_public_key(key).key_id), "734AED2D097F092E");
    // The bare key line is the same key.
    EXPECT_EQ(parse_public_key("RWQuCX8JLe1KcwJhRQQQu4mtrUcPSZaSQ0b0qJw1TfgGXMNKbfHOFnIV").key,
              parse_public_key(key).key);
    for (const char* bad : {"", "not base64!", "RWQuCX8JLe1Kcw==", "dW50cnVzdGVkIGNvbW1lbnQ6IHgK"}) {
        EXPECT_THROW(parse_public_key(bad), SignatureError) << bad;
    }
}

TEST(Minisign, SignaturesMadeByMinisignVerifyInBothForms) {
    const auto key = parse_public_key(fixture_key());
    for (const char* name : {"payload.hashed.minisig", "payload.legacy.minisig"}) {
        const auto signature = parse_signature(b64_of(read_text(kMinisign / name)));
        EXPECT_EQ(signature.prehashed, std::string(name).find("hashed") != std::string::npos) << name;
        EXPECT_NO_THROW(verify_file(key, signature, kMinisign / "payload.txt")) << name;
    }
}

TEST(Minisign, AnyChangeToFileCommentOrKeyIsRefused) {
    TempResources dir{};
    const auto key = parse_public_key(fixture_key());
    const std::string payload = read_text(kMinisign / "payload.txt");
    const fs::path flipped = dir.root() / "flipped";
    std::string changed = payload;
    changed[3] ^= 0x01;
    std::ofstream(flipped, std::ios::binary) << changed;
    for (const char* name : {"payload.hashed.minisig", "payload.legacy.minisig"}) {
        const std::string text = read_text(kMinisign / name);
        EXPECT_THROW(verify_file(key, parse_signature_file(text), flipped), SignatureError) << name;

        std::string comment = text;
        comment.replace(comment.find("\ntrusted comment: ") + 18, 1, "X");
        EXPECT_THROW(verify_file(key, parse_signature_file(comment), kMinisign / "payload.txt"), SignatureError)
            << name;

        auto other_key = key;
        other_key.key_id[0] ^= 1;
        EXPECT_THROW(verify_file(other_key, parse_signature_file(text), kMinisign / "payload.txt"), SignatureError);
        auto same_id_other_key = key;
        same_id_other_key.key[5] ^= 1;
        EXPECT_THROW(verify_file(same_id_other_key, parse_signature_file(text), kMinisign / "payload.txt"),
                     SignatureError);
    }
    EXPECT_THROW(parse_signature(""), SignatureError);
    EXPECT_THROW(parse_signature(b64_of("untrusted comment: x\nRWQ=\n")), SignatureError);
}

// --- manifest ---

TEST(ReleaseManifest, ReadsThisPlatformsEntry) {
    const auto manifest = parse_release_manifest(R"({
        "version": "0.12.0", "notes": "أسرع", "pub_date": "2026-03-01T12:00:00Z", "extra": 1,
        "platforms": {"linux-aarch64": {"url": "https://a/b", "signature": "x"},
                      "linux-x86_64": {"url": "https://example.org/n.tar.gz", "signature": "c2ln"}}})",
                                                 "linux-x86_64");
    EXPECT_EQ(manifest.version, "0.12.0");
    EXPECT_EQ(manifest.notes, "أسرع");
    EXPECT_EQ(manifest.pub_date, "2026-03-01T12:00:00Z");
    EXPECT_EQ(manifest.url, "https://example.org/n.tar.gz");
    EXPECT_EQ(manifest.signature, "c2ln");
    const auto bare = parse_release_manifest(
        R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"https://h/a","signature":""}}})", "linux-x86_64");
    EXPECT_EQ(bare.notes, "");
    EXPECT_EQ(bare.pub_date, "");
}

TEST(ReleaseManifest, RefusesWhatIsNotAUsableManifest) {
    const std::string entry = R"("linux-x86_64":{"url":"https://h/a.tar.gz","signature":"s"})";
    struct Case {
        const char* what;
        std::string text;
        const char* message_part;
    };
    for (const Case& c : std::vector<Case>{
             {"not json", "<html>", "invalid release manifest"},
             {"no version", "{\"platforms\":{" + entry + "}}", "version"},
             {"bad version", "{\"version\":\"v1.0\",\"platforms\":{" + entry + "}}", "not a semantic version"},
             {"no platforms", R"({"version":"1.0.0"})", "no platforms"},
             {"other platform only",
              R"({"version":"1.0.0","platforms":{"windows-x86_64":{"url":"https://h/a","signature":"s"}}})",
              "no package for linux-x86_64"},
             {"plain http archive",
              R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"http://h/a","signature":"s"}}})",
              "not an https:// address"},
             {"no signature", R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"https://h/a"}}})",
              "has no `signature`"},
             {"duplicate key", "{\"version\":\"1.0.0\",\"version\":\"9.0.0\",\"platforms\":{" + entry + "}}",
              "invalid release manifest"},
         }) {
        try {
            parse_release_manifest(c.text, "linux-x86_64");
            ADD_FAILURE() << c.what << " accepted";
        } catch (const ManifestError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

// --- install ---

TEST(PerUserInstall, OnlyTheReleaseThatCurrentNamesMayUpdate) {
    PerUserRoot fx;
    EXPECT_EQ(fx.install().root, fx.root());
    EXPECT_EQ(fx.install().folder, release_folder("0.11.0"));
    EXPECT_THROW(find_per_user_install("/usr/bin/noravel"), InstallError);
    EXPECT_THROW(find_per_user_install(fx.scratch() / "build" / "bin" / "noravel"), InstallError);
    fs::create_directories(fx.root() / "other" / "bin");
    fs::remove(fx.root() / "current");
    fs::create_directory_symlink("other", fx.root() / "current");
    try {
        find_per_user_install(fx.executable());
        ADD_FAILURE() << "accepted while current names another release";
    } catch (const InstallError& e) {
        EXPECT_NE(std::string(e.what()).find("restart"), std::string::npos) << e.what();
    }
}

TEST(PerUserInstall, ANewReleaseIsUnpackedBesideAndBecomesCurrent) {
    PerUserRoot fx;
    const fs::path archive = fx.scratch() / "new.tar.gz";
    write_tar_gz(archive, release_tree("0.12.0"));
    EXPECT_EQ(fx.run_current(), "noravel 0.11.0\n");
    EXPECT_EQ(install_release(fx.install(), archive, release_folder("0.12.0")), release_folder("0.12.0"));
    EXPECT_EQ(fx.current(), release_folder("0.12.0"));
    EXPECT_EQ(fx.run_current(), "noravel 0.12.0\n");
    // The old tree stays whole (it is still running); nothing else is left over.
    EXPECT_EQ(run_program(fx.executable()), "noravel 0.11.0\n");
    std::set<std::string> tops;
    for (const auto& e : fs::directory_iterator(fx.root())) tops.insert(e.path().filename().string());
    EXPECT_EQ(tops, (std::set<std::string>{"current", release_folder("0.11.0"), release_folder("0.12.0")}));
    EXPECT_EQ(read_text(fx.root() / "current/share/noravel/adhan/link.mp3"), "ID3");
}

TEST(PerUserInstall, LinksThatStayInsideThroughEveryHopInstall) {
    PerUserRoot fx;
    const std::string top = release_folder("0.12.0") + "/";
    auto entries = release_tree("0.12.0");
    entries.push_back({top + "here", TarEntry::symlink, "."});
    entries.push_back({top + "share/sounds", TarEntry::symlink, "../here/share/noravel/adhan"});
    entries.push_back({top + "bin/via", TarEntry::symlink, "../share/sounds/../adhan/link.mp3"});
    entries.push_back({top + "dangling", TarEntry::symlink, "share/missing/../noravel"});
    const fs::path archive = fx.scratch() / "links.tar.gz";
    write_tar_gz(archive, entries);
    install_release(fx.install(), archive, release_folder("0.12.0"));
    EXPECT_EQ(read_text(fx.root() / "current/share/sounds/link.mp3"), "ID3");
}

TEST(PerUserInstall, ALoginAfterAnUpdateStartsTheNewRelease) {
    PerUserRoot fx;
    // Start at login enabled from the running release names the launcher, not its own folder.
    const fs::path program = launcher_program(fx.executable());
    EXPECT_EQ(program, fx.root() / "current" / "bin" / "noravel");
    const fs::path archive = fx.scratch() / "new.tar.gz";
    write_tar_gz(archive, release_tree("0.12.0"));
    install_release(fx.install(), archive, release_folder("0.12.0"));
    EXPECT_EQ(run_program(program), "noravel 0.12.0\n");
    // Enabled again from the new release: still the launcher.
    EXPECT_EQ(launcher_program(fx.root() / release_folder("0.12.0") / "bin" / "noravel"), program);
    // Outside a per-user install the program is the executable itself.
    EXPECT_EQ(launcher_program("/usr/bin/noravel"), fs::path("/usr/bin/noravel"));
}

TEST(PerUserInstall, AtStartOnlyTheRunningTheCurrentAndThePreviousReleasesStay) {
    struct Case {
        const char* what;
        std::vector<std::string> folders;  // besides the running 0.11.0
        std::string current;               // the folder `current` names
        std::set<std::string> left;        // what stays besides `current` and the running one
    };
    const std::string r = "noravel-", p = "-linux-x86_64";
    for (const Case& c : std::vector<Case>{
             {"older ones and leftovers",
              {r + "0.9.0" + p, r + "0.10.0" + p, r + "0.10.1-rc.1" + p, r + "0.2.0" + p, ".unpack-1-0",
               ".download-0.12.0.tar.gz", ".current-7-1"},
              release_folder("0.11.0"),
              {r + "0.10.1-rc.1" + p}},
             {"an update installed but not yet started",
              {r + "0.10.0" + p, r + "0.12.0" + p, r + "0.13.0" + p},
              r + "0.12.0" + p,
              {r + "0.10.0" + p, r + "0.12.0" + p}},
             {"not ours: other platforms, other names, files",
              {r + "0.1.0-linux-aarch64", "noravel-notes", "my-files", r + "x" + p},
              release_folder("0.11.0"),
              {r + "0.1.0-linux-aarch64", "noravel-notes", "my-files", r + "x" + p}},
         }) {
        SCOPED_TRACE(c.what);
        PerUserRoot fx;
        for (const auto& name : c.folders) {
            if (name.ends_with(".tar.gz")) {
                std::ofstream(fx.root() / name) << "part";
            } else {
                fs::create_directories(fx.root() / name / "bin");
            }
        }
        fs::remove(fx.root() / "current");
        fs::create_directory_symlink(c.current, fx.root() / "current");
        const auto install = per_user_layout(fx.executable());
        ASSERT_TRUE(install);
        prune_per_user_install(*install, "linux-x86_64");
        std::set<std::string> left;
        for (const auto& e : fs::directory_iterator(fx.root())) left.insert(e.path().filename().string());
        auto expected = c.left;
        expected.insert({"current", release_folder("0.11.0")});
        EXPECT_EQ(left, expected);
        EXPECT_EQ(fx.current(), c.current);
        EXPECT_EQ(run_program(fx.executable()), "noravel 0.11.0\n");
    }
}

TEST(ReleaseIdentity, TheSignedCommentMustNameThisRelease) {
    const std::string good =
        "timestamp:1\tfile:noravel-0.12.0-linux-x86_64.tar.gz\tversion:0.12.0\tplatform:linux-x86_64";
    EXPECT_NO_THROW(require_signed_for(good, "0.12.0", "linux-x86_64"));
    EXPECT_NO_THROW(require_signed_for(good + "\thashed", "0.12.0", "linux-x86_64"));
    EXPECT_EQ(release_folder_name("0.12.0", "linux-x86_64"), "noravel-0.12.0-linux-x86_64");
    struct Case {
        const char* what;
        std::string comment;
        const char* version;
        const char* message_part;
    };
    for (const Case& c : std::vector<Case>{
             {"an older release's comment", good, "99.0.0", "signed for version 0.12.0"},
             {"the comment minisign writes by default", "timestamp:1\tfile:noravel-0.12.0-linux-x86_64.tar.gz\thashed",
              "0.12.0", "names no version"},
             {"another platform",
              "timestamp:1\tfile:noravel-0.12.0-linux-aarch64.tar.gz\tversion:0.12.0\tplatform:linux-aarch64", "0.12.0",
              "platform linux-aarch64"},
             {"another file", "file:other.tar.gz\tversion:0.12.0\tplatform:linux-x86_64", "0.12.0", "file other"},
             {"a field twice", good + "\tversion:99.0.0", "99.0.0", "twice"},
             {"a version with a build suffix", good, "0.12.0+1", "not 0.12.0+1"},
             {"empty", "", "0.12.0", "names no version"},
         }) {
        try {
            require_signed_for(c.comment, c.version, "linux-x86_64");
            ADD_FAILURE() << c.what << " accepted";
        } catch (const ManifestError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

TEST(PerUserInstall, HostileOrBrokenArchivesChangeNothing) {
    const std::string top = release_folder("0.12.0") + "/";
    auto with = [&](TarEntry extra) {
        auto entries = release_tree("0.12.0");
        entries.push_back(std::move(extra));
        return entries;
    };
    auto with_all = [&](std::vector<TarEntry> extra) {
        auto entries = release_tree("0.12.0");
        entries.insert(entries.end(), extra.begin(), extra.end());
        return entries;
    };
    auto without_program = release_tree("0.12.0");
    without_program.erase(without_program.begin() + 2);
    struct Case {
        const char* what;
        std::vector<TarEntry> entries;
        const char* message_part;
    };
    for (const Case& c : std::vector<Case>{
             {"absolute name", with({"/tmp/noravel-escape", TarEntry::file, "x"}), "outside its folder"},
             {"dot-dot name", with({top + "../../escape", TarEntry::file, "x"}), "outside its folder"},
             {"absolute link", with({top + "etc", TarEntry::symlink, "/etc"}), "link points outside"},
             {"link climbing out", with({top + "up", TarEntry::symlink, "../../.."}), "link points outside"},
             {"link into a sibling", with({top + "bin/side", TarEntry::symlink, "../../" + release_folder("0.11.0")}),
              "link points outside"},
             {"link out through a link to its own folder",
              with_all({{top + "s", TarEntry::symlink, "."},
                        {top + "x", TarEntry::symlink, "s/../" + release_folder("0.11.0") + "/bin"}}),
              "link points outside"},
             {"the same, the climbing link first",
              with_all({{top + "bin/x", TarEntry::symlink, "../s/../escape"}, {top + "s", TarEntry::symlink, "."}}),
              "link points outside"},
             {"link out through a chain of links",
              with_all({{top + "a", TarEntry::symlink, "bin/b"},
                        {top + "bin/b", TarEntry::symlink, ".."},
                        {top + "bin/c", TarEntry::symlink, "../a/../x"}}),
              "link points outside"},
             {"links in a loop", with_all({{top + "p", TarEntry::symlink, "q"}, {top + "q", TarEntry::symlink, "p/x"}}),
              "loop"},
             {"another release's folder", release_tree("0.10.0"), "not the release"},
             {"hard link", with({top + "bin/hard", TarEntry::hardlink, top + "bin/noravel"}), "hard links"},
             {"fifo", with({top + "pipe", TarEntry::fifo, ""}), "unsupported kind"},
             {"second top folder", with({"other/file", TarEntry::file, "x"}), "one top folder"},
             {"top folder named current",
              {{"current/bin/noravel", TarEntry::file, "#!/bin/sh\n", 0755}},
              "top folder not allowed"},
             {"no program", without_program, "no program"},
             {"empty", {}, "empty"},
         }) {
        PerUserRoot fx;
        const auto before = fx.listing();
        const fs::path archive = fx.scratch() / "bad.tar.gz";
        write_tar_gz(archive, c.entries);
        try {
            install_release(fx.install(), archive, release_folder("0.12.0"));
            ADD_FAILURE() << c.what << " installed";
        } catch (const InstallError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << c.what << ": " << e.what();
        }
        EXPECT_EQ(fx.listing(), before) << c.what;
        EXPECT_EQ(fx.run_current(), "noravel 0.11.0\n") << c.what;
        EXPECT_FALSE(fs::exists("/tmp/noravel-escape")) << c.what;
    }
}

TEST(PerUserInstall, ATruncatedArchiveChangesNothing) {
    PerUserRoot fx;
    auto entries = release_tree("0.12.0");
    entries.push_back({release_folder("0.12.0") + "/share/noravel/big", TarEntry::file, std::string(200000, 'x')});
    const fs::path archive = fx.scratch() / "cut.tar.gz";
    write_tar_gz(archive, entries);
    fs::resize_file(archive, fs::file_size(archive) - 40);
    const auto before = fx.listing();
    EXPECT_THROW(install_release(fx.install(), archive, release_folder("0.12.0")), InstallError);
    EXPECT_EQ(fx.listing(), before);
    EXPECT_EQ(fx.current(), release_folder("0.11.0"));
}

}  // namespace
}  // namespace noravel::test
