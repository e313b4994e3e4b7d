#!/usr/bin/python3
"""Signs a release archive and writes the update manifest `latest.json`.

Keys are minisign keys (Ed25519); a key pair made by `minisign -G -W` works as well as one
made here. The secret key is read from a file given with --secret-key or from the
environment variable NORAVEL_SIGNING_KEY (the key file's text); it never belongs in the
repository.

  release.py keygen --secret-key FILE --public-key FILE
      Makes a key pair (the secret key file unencrypted, mode 0600) and prints the public key
      in the form the build takes (-DNORAVEL_UPDATE_PUBLIC_KEY=...).
  release.py public-key FILE.pub
      Prints that form for an existing minisign public key file.
  release.py sign ARCHIVE --version V --url URL [--notes TEXT | --notes-file FILE]
                  [--pub-date RFC3339] [--platform linux-x86_64] [--manifest latest.json]
                  [--secret-key FILE]
      Writes ARCHIVE.minisig and the manifest. A manifest of the same version that is
      already there keeps its other platforms. ARCHIVE must be named
      noravel-V-PLATFORM.tar.gz; its name, V and PLATFORM go into the signed comment
      ("timestamp:T<tab>file:NAME<tab>version:V<tab>platform:PLATFORM<tab>hashed"), which the
      application compares with the manifest and the archive's top folder.

Manifest format (what the application reads):
  {"version": "0.12.0", "notes": "...", "pub_date": "2026-03-01T12:00:00Z",
   "platforms": {"linux-x86_64": {"url": "https://...tar.gz", "signature": "<Base64 of the .minisig file>"}}}

Signatures are minisign's prehashed form ("ED"): Ed25519 over the BLAKE2b-512 hash of the
archive, plus the global signature over that signature and the trusted comment.
"""
import argparse
import base64
import datetime
import hashlib
import json
import os
import platform
import re
import secrets
import struct
import sys
import time

import nacl.exceptions
import nacl.signing

SEMVER = re.compile(
    r"^(0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*)"
    r"(?:-((?:0|[1-9]\d*|\d*[A-Za-z-][0-9A-Za-z-]*)(?:\.(?:0|[1-9]\d*|\d*[A-Za-z-][0-9A-Za-z-]*))*))?"
    r"(?:\+([0-9A-Za-z-]+(?:\.[0-9A-Za-z-]+)*))?$"
)
KEY_ENV = "NORAVEL_SIGNING_KEY"


class ReleaseError(Exception):
    pass


def b64(data):
    return base64.b64encode(data).decode("ascii")


def key_id_hex(key_id):
    return "%016X" % struct.unpack("<Q", key_id)[0]


def secret_key_text(seed, key_id):
    """minisign's unencrypted secret key file for the 32-byte seed."""
    signing = nacl.signing.SigningKey(seed)
    sk = seed + bytes(signing.verify_key)
    checksum = hashlib.blake2b(b"Ed" + key_id + sk, digest_size=32).digest()
    body = b"Ed" + b"\0\0" + b"B2" + bytes(32) + bytes(8) + bytes(8) + key_id + sk + checksum
    return "untrusted comment: minisign encrypted secret key\n" + b64(body) + "\n"


def public_key_text(verify_key, key_id):
    return "untrusted comment: minisign public key %s\n%s\n" % (key_id_hex(key_id), b64(b"Ed" + key_id + verify_key))


def load_secret_key(text):
    """(signing key, key id) from a minisign secret key file's text (unencrypted)."""
    lines = [line for line in text.strip().splitlines() if line.strip()]
    try:
        raw = base64.b64decode(lines[-1], validate=True)
    except (IndexError, ValueError) as e:
        raise ReleaseError("the secret key is not a minisign secret key") from e
    if len(raw) != 158 or raw[:2] != b"Ed":
        raise ReleaseError("the secret key is not a minisign Ed25519 secret key")
    if raw[2:4] != b"\0\0":
        raise ReleaseError("the secret key is encrypted; make it with `minisign -G -W` or `release.py keygen`")
    key_id, sk, checksum = raw[54:62], raw[62:126], raw[126:158]
    # minisign leaves the checksum of an unencrypted key zero.
    if checksum != bytes(32) and hashlib.blake2b(b"Ed" + key_id + sk, digest_size=32).digest() != checksum:
        raise ReleaseError("the secret key's checksum does not match")
    signing = nacl.signing.SigningKey(sk[:32])
    if bytes(signing.verify_key) != sk[32:]:
        raise ReleaseError("the secret key is damaged")
    return signing, key_id


def build_setting(public_key_file_text):
    """The public key as the build takes it: Base64 of the whole public key file."""
    return b64(public_key_file_text.encode("utf-8"))


def sign_file(path, signing, key_id, trusted_comment):
    """The .minisig file's text for `path` (prehashed form)."""
    if "\n" in trusted_comment or "\r" in trusted_comment:
        raise ReleaseError("the trusted comment must be one line")
    digest = hashlib.blake2b(digest_size=64)
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 16), b""):
            digest.update(block)
    signature = signing.sign(digest.digest()).signature
    global_signature = signing.sign(signature + trusted_comment.encode("utf-8")).signature
    return (
        "untrusted comment: signature from Noravel release key\n"
        + b64(b"ED" + key_id + signature) + "\n"
        + "trusted comment: " + trusted_comment + "\n"
        + b64(global_signature) + "\n"
    )


def default_platform():
    return "linux-" + platform.machine()


def write_private(path, text, force):
    flags = os.O_WRONLY | os.O_CREAT | (os.O_TRUNC if force else os.O_EXCL)
    fd = os.open(path, flags, 0o600)
    with os.fdopen(fd, "w") as f:
        f.write(text)


def keygen(args):
    seed = secrets.token_bytes(32)
    key_id = secrets.token_bytes(8)
    verify_key = bytes(nacl.signing.SigningKey(seed).verify_key)
    public = public_key_text(verify_key, key_id)
    try:
        write_private(args.secret_key, secret_key_text(seed, key_id), args.force)
    except FileExistsError as e:
        raise ReleaseError("%s exists; pass --force to replace it" % args.secret_key) from e
    with open(args.public_key, "w") as f:
        f.write(public)
    print(build_setting(public))


def read_secret_key(path):
    if path:
        with open(path) as f:
            return f.read()
    text = os.environ.get(KEY_ENV)
    if not text:
        raise ReleaseError("no secret key: pass --secret-key FILE or set %s" % KEY_ENV)
    return text


def sign(args):
    if not SEMVER.match(args.version):
        raise ReleaseError("not a semantic version: %s" % args.version)
    if not re.match(r"^https://[^/]", args.url):
        raise ReleaseError("the archive address must be https://: %s" % args.url)
    signing, key_id = load_secret_key(read_secret_key(args.secret_key))
    # The archive's name, version and platform are signed with it, so the client can refuse
    # an archive offered as a release it was not made for.
    expected = "noravel-%s-%s.tar.gz" % (args.version, args.platform)
    if os.path.basename(args.archive) != expected:
        raise ReleaseError("the archive of %s for %s must be named %s" % (args.version, args.platform, expected))
    trusted = "timestamp:%d\tfile:%s\tversion:%s\tplatform:%s\thashed" % (
        int(time.time()), expected, args.version, args.platform)
    minisig = sign_file(args.archive, signing, key_id, trusted)
    with open(args.archive + ".minisig", "w") as f:
        f.write(minisig)

    notes = args.notes or ""
    if args.notes_file:
        with open(args.notes_file, encoding="utf-8") as f:
            notes = f.read().strip()
    pub_date = args.pub_date or datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
    manifest = {"version": args.version, "notes": notes, "pub_date": pub_date, "platforms": {}}
    if os.path.exists(args.manifest):
        with open(args.manifest, encoding="utf-8") as f:
            old = json.load(f)
        if old.get("version") == args.version:
            manifest["platforms"] = old.get("platforms", {})
    manifest["platforms"][args.platform] = {"url": args.url, "signature": b64(minisig.encode("utf-8"))}
    tmp = args.manifest + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        json.dump(manifest, f, ensure_ascii=False, indent=2)
        f.write("\n")
    os.replace(tmp, args.manifest)
    print("signed %s with key %s; wrote %s" % (args.archive, key_id_hex(key_id), args.manifest))


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    sub = parser.add_subparsers(dest="command", required=True)
    p = sub.add_parser("keygen", help="make a key pair")
    p.add_argument("--secret-key", required=True)
    p.add_argument("--public-key", required=True)
    p.add_argument("--force", action="store_true")
    p.set_defaults(run=keygen)
    p = sub.add_parser("public-key", help="print the build setting for a minisign public key file")
    p.add_argument("file")
    p.set_defaults(run=lambda a: print(build_setting(open(a.file).read())))
    p = sub.add_parser("sign", help="sign an archive and write latest.json")
    p.add_argument("archive")
    p.add_argument("--version", required=True)
    p.add_argument("--url", required=True)
    p.add_argument("--notes")
    p.add_argument("--notes-file")
    p.add_argument("--pub-date")
    p.add_argument("--platform", default=default_platform())
    p.add_argument("--manifest", default="latest.json")
    p.add_argument("--secret-key", help="secret key file (else $%s holds its text)" % KEY_ENV)
    p.set_defaults(run=sign)
    args = parser.parse_args(argv)
    try:
        args.run(args)
    except (ReleaseError, OSError, nacl.exceptions.CryptoError) as e:
        print("release.py: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
