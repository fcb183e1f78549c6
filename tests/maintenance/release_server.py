#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# A loopback server in the shapes of the remote-settings service and of a
# release host, for the end-to-end road of the updater:
#   release_server.py ARCHIVE PORT_FILE SDK_KEY
# serves the remote settings (config_v6: empty suggestions and a
# "latestappvers" that announces release 9.9.9 with ARCHIVE as its download
# and its SHA-256), the archive itself and a feature picture. Writes its port
# to PORT_FILE once it listens and logs each request path to stdout.
import hashlib
import http.server
import json
import sys

archive_path, port_file, sdk_key = sys.argv[1:4]
archive = open(archive_path, "rb").read()
digest = hashlib.sha256(archive).hexdigest()
# A 2x2 PNG.
picture = bytes.fromhex(
    "89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a73"
    "0000001049444154789c63f8cfc000440c100a001fee03fd8b5f14d4"
    "0000000049454e44ae426082")


class Handler(http.server.BaseHTTPRequestHandler):
    def answer(self, body, kind):
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        print(self.path, flush=True)
        base = "http://127.0.0.1:%d" % self.server.server_port
        if self.path == "/configuration-files/%s/config_v6.json" % sdk_key:
            version = {
                "publicrelease": {
                    "vers": "9.9.9", "versInt": 999, "notify": True, "autoinstall": True,
                    "link": base + "/torvia-9.9.9.zip", "sha256": digest,
                    "features": {
                        "Scripts after every theme": {"desc": "Your own scripts run after each global theme."},
                        "A picture": {"desc": "Features may show a picture.", "imgLink": base + "/feature.png"},
                    },
                },
                "minVersion": "1.0.0", "leastVersInt": 100,
            }
            texts = {"latestappvers": json.dumps(version), "suggestedthemes": "{}", "suggestedicons": "{}",
                     "commonvideosuggestion": "{}"}
            config = {"p": {"u": "https://cdn-global.configcat.com", "r": 0, "s": "salt"},
                      "f": {k: {"t": 1, "v": {"s": v}, "i": "a1b2c3d4"} for k, v in texts.items()}}
            self.answer(json.dumps(config).encode(), "application/json")
        elif self.path == "/torvia-9.9.9.zip":
            self.answer(archive, "application/zip")
        elif self.path == "/feature.png":
            self.answer(picture, "image/png")
        else:
            self.send_error(404)

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(port_file + ".tmp", "w") as f:
    f.write(str(server.server_port))
import os  # noqa: E402
os.rename(port_file + ".tmp", port_file)
server.serve_forever()
