"""A recitation server on loopback: answers /data/<folder>/<file> and records every path asked."""
from __future__ import annotations

import http.server
import threading


def id3_named(text: str) -> bytes:
    """An empty ID3 tag followed by `text`: the least the app keeps as an ayah file."""
    return b"ID3\x03\x00\x00\x00\x00\x00\x00" + text.encode()


class AyahServer:
    """Serves `files` (file name → bytes) under any folder; without them, an empty ID3 tag and
    the path. Other names are 404. Stops answering after `max_requests`."""

    def __init__(self, files: dict[str, bytes] | None = None, max_requests: int = 200):
        self.paths: list[str] = []
        self.max_requests = max_requests
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                owner.paths.append(self.path)
                name = self.path.rsplit("/", 1)[-1]
                if not self.path.startswith("/data/"):
                    body = None
                elif files is None:
                    body = id3_named(self.path)
                else:
                    body = files.get(name)
                self.send_response(200 if body is not None else 404)
                body = body if body is not None else b""
                self.send_header("Content-Type", "audio/mpeg")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.timeout = 0.2
        self.stopping = False
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        while not self.stopping and len(self.paths) < self.max_requests:
            self.server.handle_request()

    @property
    def origin(self) -> str:
        return f"http://127.0.0.1:{self.server.server_address[1]}"

    def stop(self):
        """Closes the listening socket: later requests are refused. Safe to call twice."""
        if self.stopping:
            return
        self.stopping = True
        self.thread.join()
        self.server.server_close()
