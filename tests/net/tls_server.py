"""HTTPS on 127.0.0.1 with the certificate and key given: prints its port, then answers
every GET with an empty ID3 tag and the path, or, given a folder, with that folder's files:
/chunked/NAME sends NAME without a length, /truncated/NAME announces NAME's length and sends
half of it. Serves a bounded number of requests."""
import http.server
import os
import ssl
import sys

FOLDER = sys.argv[3] if len(sys.argv) > 3 else None


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        if FOLDER is None:
            return self.send(b"ID3\x03\x00\x00\x00\x00\x00\x00" + self.path.encode())
        mode, _, name = self.path.lstrip("/").partition("/")
        if mode not in ("chunked", "truncated"):
            mode, name = "plain", self.path.lstrip("/")
        path = os.path.join(FOLDER, name)
        if "/" in name or not os.path.isfile(path):
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        with open(path, "rb") as f:
            body = f.read()
        if mode == "chunked":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for at in range(0, len(body), 4096):
                piece = body[at:at + 4096]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            self.wfile.write(b"0\r\n\r\n")
        elif mode == "truncated":
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body[: len(body) // 2])
            self.close_connection = True
        else:
            self.send(body)

    def send(self, body):
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[1], sys.argv[2])
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
for _ in range(100):
    server.handle_request()
