#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# The outside web services failing, on the loopback, in a process of its own
# (so that its work never stalls the test's main loop). The first path
# segment names the fault, the rest is the service's own path:
#   /slow/...     answers only after SLOW_MS (argument) milliseconds
#   /500/...      an error status with the service's error object
#   /cut/...      announces a whole answer in the service's shape and closes
#                 the connection halfway through it
#   /garbage/...  50 MB of bytes that are no answer, announced and sent
#   /types/...    JSON in the service's outline with every member of the
#                 wrong type
# Prints "ready <port>" and serves until it is ended.
import http.server
import json
import socketserver
import sys
import time

SLOW_MS = int(sys.argv[1]) if len(sys.argv) > 1 else 30000
GARBAGE = 50 * 1024 * 1024


def shaped(path):
    """A whole, well-formed answer of the service at path (for /cut)."""
    if path.startswith("/search/repositories"):
        items = [{"name": f"theme{i}", "full_name": f"someone/theme{i}", "owner": {"login": "someone"},
                  "html_url": f"https://github.com/someone/theme{i}", "description": "A theme " * 20,
                  "stargazers_count": i} for i in range(40)]
        return {"total_count": 40, "incomplete_results": False, "items": items}
    if path.startswith("/extension-query/"):
        exts = [{"uuid": f"ext{i}@example.com", "name": f"Extension {i}", "description": "Does things " * 20,
                 "creator": "someone", "icon": "/static/images/plugin.png", "pk": i} for i in range(40)]
        return {"extensions": exts, "total": 40, "numpages": 1}
    if path.startswith("/extension-info/"):
        return {"uuid": "ext1@example.com", "name": "Extension 1", "description": "Does things " * 200,
                "shell_version_map": {"43": {"pk": 1, "version": 3}}}
    if path.startswith("/v1/search"):
        photos = [{"id": i, "width": 4000, "height": 3000, "photographer": "someone",
                   "src": {"original": f"https://images.example.com/{i}.jpeg",
                           "large": f"https://images.example.com/{i}-l.jpeg"}} for i in range(16)]
        return {"page": 1, "per_page": 16, "photos": photos, "total_results": 16}
    if path.startswith("/configuration-files/"):
        release = json.dumps({"publicrelease": {"vers": "9.9.9", "versInt": 999, "notify": True,
                                                "link": "https://example.com/r.zip", "features": []},
                              "minVersion": "1.0.0", "leastVersInt": 100})
        return {"p": {"u": "https://cdn", "r": 0},
                "f": {"latestappvers": {"t": 1, "v": {"s": release}},
                      "suggestedthemes": {"t": 1, "v": {"s": "{}"}}, "suggestedicons": {"t": 1, "v": {"s": "{}"}},
                      "commonvideosuggestion": {"t": 1, "v": {"s": "{}"}},
                      "remotetext": {"t": 1, "v": {"s": "a remote text"}}}}
    return {"message": "Not Found"}


def wrong_types(path):
    """The service's outline with every member of the wrong type."""
    if path.startswith("/search/repositories"):
        return {"total_count": "many", "items": {"name": 5}}
    if path.startswith("/extension-query/"):
        return {"extensions": {"uuid": 5}, "total": "x"}
    if path.startswith("/extension-info/"):
        return [{"uuid": 5}]
    if path.startswith("/v1/search"):
        return {"page": "one", "photos": "none"}
    if path.startswith("/configuration-files/"):
        # Each setting's value of the wrong type, and a version document
        # whose members are of the wrong types.
        release = json.dumps({"publicrelease": {"vers": 999, "versInt": "999", "notify": "yes"},
                              "minVersion": [], "leastVersInt": {}})
        empty = {"t": 1, "v": {"s": "{}"}}
        return {"p": 7, "f": {"latestappvers": {"t": 1, "v": {"s": release}},
                              "suggestedthemes": empty, "suggestedicons": empty, "commonvideosuggestion": empty,
                              "remotetext": {"t": "x", "v": {"s": 12}}}}
    return []


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send(self, status, body, content_type="application/json", length=None):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        _, fault, rest = (self.path.split("/", 2) + ["", ""])[:3]
        path = "/" + rest
        try:
            if fault == "slow":
                time.sleep(SLOW_MS / 1000)
                self.send(200, json.dumps(shaped(path)).encode())
            elif fault == "500":
                self.send(500, b'{"message":"Internal Server Error"}')
            elif fault == "cut":
                body = json.dumps(shaped(path)).encode()
                self.send(200, body[: len(body) // 2], length=len(body))
                self.close_connection = True
            elif fault == "garbage":
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(GARBAGE))
                self.end_headers()
                chunk = bytes(range(256)) * 256
                for _ in range(GARBAGE // len(chunk)):
                    self.wfile.write(chunk)
            elif fault == "types":
                self.send(200, json.dumps(wrong_types(path)).encode())
            else:
                self.send(404, b'{"message":"Not Found"}')
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


server = Server(("127.0.0.1", 0), Handler)
print(f"ready {server.server_address[1]}", flush=True)
server.serve_forever()
