"""HTTPS on 127.0.0.1 with the certificate and key given: prints its port, then answers
every GET with an empty ID3 tag and the path, or, given a folder, with that folder's files:
/chunked/NAME sends NAME without a length, /truncated/NAME announces NAME's length and sends
half of it, /cut/NAME sends 60 % of it on the first request and then closes the connection,
/slow/NAME sends it in eight pieces 0.4 s apart, /stall/NAME sends 40 % and then nothing.
A "Range: bytes=N-" request gets the rest from byte N (206), except from /chunked and /truncated,
which answer with the whole file; each request's range start is
appended to the folder's file "ranges.log", and each request's range start and the body bytes
it sent to "served.log". With NORAVEL_TLS_SERVER_RATE set (bytes per second), every body goes
out paced at that rate, as over a slow link. Serves a bounded number of requests."""
import http.server
import os
import re
import ssl
import sys
import time

FOLDER = sys.argv[3] if len(sys.argv) > 3 else None
RATE = int(os.environ.get("NORAVEL_TLS_SERVER_RATE", "0"))
MODES = ("chunked", "truncated", "cut", "slow", "stall")
cut_done = set()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        self.sent = 0
        if FOLDER is None:
            return self.send(b"ID3\x03\x00\x00\x00\x00\x00\x00" + self.path.encode())
        mode, _, name = self.path.lstrip("/").partition("/")
        if mode not in MODES:
            mode, name = "plain", self.path.lstrip("/")
        path = os.path.join(FOLDER, name)
        if "/" in name or not os.path.isfile(path):
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        with open(path, "rb") as f:
            body = memoryview(f.read())
        start = 0
        wanted = re.fullmatch(r"bytes=(\d+)-", self.headers.get("Range", ""))
        if wanted:
            start = int(wanted.group(1))
        with open(os.path.join(FOLDER, "ranges.log"), "a") as log:
            log.write("%s %d\n" % (self.path, start))
        try:
            self.answer(mode, name, body, start)
        finally:
            with open(os.path.join(FOLDER, "served.log"), "a") as log:
                log.write("%s %d %d\n" % (self.path, start, self.sent))

    def answer(self, mode, name, body, start):
        if mode in ("cut", "slow", "stall") or (mode == "plain" and start):
            return self.send_paced(mode, name, body, start)
        if mode == "chunked":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for at in range(0, len(body), 4096):
                piece = body[at:at + 4096]
                self.wfile.write(b"%x\r\n" % len(piece))
                self.write_body(piece)
                self.wfile.write(b"\r\n")
            self.wfile.write(b"0\r\n\r\n")
        elif mode == "truncated":
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.write_body(body[: len(body) // 2])
            self.close_connection = True
        else:
            self.send(body)

    def send_paced(self, mode, name, body, start):
        if start:
            if start >= len(body):
                self.send_response(416)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            self.send_response(206)
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, len(body) - 1, len(body)))
        else:
            self.send_response(200)
        rest = body[start:]
        self.send_header("Content-Length", str(len(rest)))
        self.end_headers()
        if mode == "cut" and name not in cut_done:
            cut_done.add(name)
            self.write_body(rest[: len(body) * 6 // 10])
            self.wfile.flush()
            self.close_connection = True
            return
        if mode == "stall":
            self.write_body(rest[: len(body) * 4 // 10])
            self.wfile.flush()
            time.sleep(3600)
        piece = max(1, -(-len(rest) // 8))
        for at in range(0, len(rest), piece):
            if mode == "slow" and at:
                time.sleep(0.4)
            self.write_body(rest[at:at + piece])
            self.wfile.flush()

    def send(self, body):
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.write_body(body)

    def write_body(self, data):
        if not RATE:
            self.wfile.write(data)
            self.sent += len(data)
            return
        began, step = time.monotonic(), 16384
        for at in range(0, len(data), step):
            ahead = began + at / RATE - time.monotonic()
            if ahead > 0:
                time.sleep(ahead)
            self.wfile.write(data[at:at + step])
            self.sent += len(data[at:at + step])

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[1], sys.argv[2])
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
for _ in range(100):
    server.handle_request()
