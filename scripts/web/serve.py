#!/usr/bin/python3
"""Serves the browser version's site folder on 127.0.0.1.

    serve.py SITE [--port 8080] [--quiet]

Every answer carries what the page needs: cross-origin isolation
(Cross-Origin-Opener-Policy: same-origin and Cross-Origin-Embedder-Policy:
require-corp, without which the browser gives the page no shared memory and
the game's threads cannot start), the file's MIME type (application/wasm
lets the browser compile the program while it downloads), gzip transfer for
a client that takes it, and a validator so a reload fetches nothing that has
not changed. Prints the address to open, then serves until interrupted.
"""

import argparse
import email.utils
import gzip
import http.server
import os
import pathlib
import sys
import threading

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".csv": "text/csv; charset=utf-8",
    ".png": "image/png",
    ".json": "application/json",
}
# Pictures and sound inside the asset package are compressed already; the
# rest of it (and the program) shrink well.
GZIP_LEVEL = 9
SMALLEST_TO_COMPRESS = 1024


class Site:
    """The files under the site folder, each read and compressed once per
    version (size and modification time) of the file."""

    def __init__(self, root: pathlib.Path):
        self.root = root.resolve()
        self.lock = threading.Lock()
        self.cache = {}

    def find(self, url_path: str):
        rel = url_path.split("?", 1)[0].split("#", 1)[0].lstrip("/") or "index.html"
        path = (self.root / rel).resolve()
        if self.root not in path.parents or not path.is_file():
            return None
        return path

    def get(self, path: pathlib.Path):
        stat = path.stat()
        version = (stat.st_size, stat.st_mtime_ns)
        with self.lock:
            entry = self.cache.get(path)
            if entry and entry["version"] == version:
                return entry
        body = path.read_bytes()
        packed = gzip.compress(body, GZIP_LEVEL, mtime=0) if len(body) >= SMALLEST_TO_COMPRESS else None
        if packed is not None and len(packed) >= len(body):
            packed = None
        entry = {
            "version": version,
            "body": body,
            "gzip": packed,
            "etag": '"%x-%x"' % version,
            "modified": email.utils.formatdate(stat.st_mtime, usegmt=True),
        }
        with self.lock:
            self.cache[path] = entry
        return entry


def handler_for(site: Site, quiet: bool):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"
        server_version = "freecell-serve"

        def common_headers(self):
            self.send_header("Cross-Origin-Opener-Policy", "same-origin")
            self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
            self.send_header("Cross-Origin-Resource-Policy", "same-origin")
            self.send_header("X-Content-Type-Options", "nosniff")
            # Always asked again, answered 304 while unchanged: a rebuilt
            # program is never mixed with an old package.
            self.send_header("Cache-Control", "no-cache")

        def answer(self, head_only: bool):
            path = site.find(self.path)
            if path is None:
                self.send_response(404)
                self.common_headers()
                self.send_header("Content-Type", "text/plain; charset=utf-8")
                body = b"not found\n"
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                if not head_only:
                    self.wfile.write(body)
                return
            entry = site.get(path)
            if self.headers.get("If-None-Match") == entry["etag"]:
                self.send_response(304)
                self.common_headers()
                self.send_header("ETag", entry["etag"])
                self.end_headers()
                return
            accepts = self.headers.get("Accept-Encoding", "")
            use_gzip = entry["gzip"] is not None and "gzip" in accepts
            body = entry["gzip"] if use_gzip else entry["body"]
            self.send_response(200)
            self.common_headers()
            self.send_header("Content-Type", TYPES.get(path.suffix, "application/octet-stream"))
            self.send_header("Content-Length", str(len(body)))
            self.send_header("ETag", entry["etag"])
            self.send_header("Last-Modified", entry["modified"])
            self.send_header("Vary", "Accept-Encoding")
            if use_gzip:
                self.send_header("Content-Encoding", "gzip")
            self.end_headers()
            if not head_only:
                self.wfile.write(body)

        def do_GET(self):
            self.answer(False)

        def do_HEAD(self):
            self.answer(True)

        def log_message(self, format, *args):
            if not quiet:
                sys.stderr.write("serve: %s\n" % (format % args))

    return Handler


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("site", type=pathlib.Path)
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--quiet", action="store_true")
    args = parser.parse_args()
    if not (args.site / "index.html").is_file():
        print(f"serve: {args.site} holds no page (build it with scripts/run-web.sh)", file=sys.stderr)
        return 1
    site = Site(args.site)
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler_for(site, args.quiet))
    except OSError as e:
        print(f"serve: cannot listen on 127.0.0.1:{args.port}: {e.strerror}", file=sys.stderr)
        return 1
    server.daemon_threads = True
    print(f"FreeCell is served at http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
