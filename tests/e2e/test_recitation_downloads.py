"""Recitation downloads through the real bridge from a server on loopback: the answer comes
later from the download thread, progress reaches the page, the files land in the data folder."""
import os

import pytest

from doubles.ayah_server import AyahServer, id3_named


@pytest.fixture
def ayah_server(app_env):
    server = AyahServer()
    app_env["NORAVEL_RECITATION_SERVER"] = server.origin
    yield server
    server.stop()


def test_a_surah_downloads_with_progress_and_is_found_on_disk(launch, ayah_server, app_data):
    app = launch("--hidden")
    app.execute("window.__progress = [];"
                "window.__NORAVEL__.listen('recitation-progress', p => window.__progress.push(p));"
                "window.__NORAVEL__.ready();")
    files = ["108001.mp3", "108002.mp3", "108003.mp3"]
    args = {"key": "r1:108", "reciter": "r1", "folder": "Reciter_64kbps", "files": files}
    assert app.invoke("download_recitation", args) == ("ok", True)
    assert ayah_server.paths == [f"/data/Reciter_64kbps/{f}" for f in files]
    folder = app_data / "recitations" / "r1"
    assert sorted(p.name for p in folder.iterdir()) == files
    assert (folder / "108002.mp3").read_bytes() == id3_named("/data/Reciter_64kbps/108002.mp3")
    assert app.execute("return window.__progress") == [
        {"key": "r1:108", "done": n, "total": 3} for n in (1, 2, 3)]

    status, paths = app.invoke("recitation_paths", {"reciter": "r1", "files": files + ["108004.mp3"]})
    assert status == "ok" and paths == [str(folder / f) for f in files] + [None]
    # The page's media policy names the configured server.
    csp = app.execute_async("const done = arguments[0];"
                            "fetch('noravel://app/index.html').then(r => done(r.headers.get('content-security-policy')));")
    assert f"media-src 'self' blob: noravel-file: {ayah_server.origin};" in csp
    # ... and the page is told to stream from it.
    assert app.execute_async("const done = arguments[0];"
                             "window.__NORAVEL__.plugin('recitation:server').then(done, done);") == ayah_server.origin

    assert app.invoke("delete_recitation_files", {"reciter": "r1", "files": files[:2]}) == ("ok", None)
    assert sorted(p.name for p in folder.iterdir()) == files[2:]
    assert app.invoke("download_recitation", {**args, "reciter": ".."}) == ("error", "invalid reciter")


def test_the_local_file_scheme_serves_ayah_files_and_refuses_the_rest_at_once(launch, app_data):
    """A FIFO or a 2 GB file in the recitations folder gets an error answer and the window
    stays responsive; a regular file still arrives whole."""
    folder = app_data / "recitations" / "r1"
    folder.mkdir(parents=True)
    (folder / "001001.mp3").write_bytes(b"ID3" + bytes(range(256)) * 40)
    os.mkfifo(folder / "001002.mp3")
    with open(folder / "001003.mp3", "wb") as f:
        f.truncate(2 * 1024 * 1024 * 1024)
    app = launch("--hidden")
    fetch = ("const [path, done] = arguments;"
             "fetch('noravel-file://localhost/' + encodeURIComponent(path))"
             "  .then(r => r.arrayBuffer()).then(b => done(['ok', b.byteLength]), e => done(['error', String(e)]));")
    assert app.execute_async(fetch, str(folder / "001001.mp3")) == ["ok", 3 + 256 * 40]
    for name in ("001002.mp3", "001003.mp3"):
        status, _ = app.execute_async(fetch, str(folder / name))
        assert status == "error", name
    assert app.execute("return 1 + 1") == 2
