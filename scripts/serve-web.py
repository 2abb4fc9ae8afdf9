#!/usr/bin/env python3
"""Serves the browser build of railshot on the loopback address.

Only the page's own files are served (index.html and the three files the
build writes beside it); everything else in the build folder (object files,
libraries, compile_commands.json) answers 404. Files are sent gzip-compressed
to clients that accept it; each compressed copy is made once and kept in
memory, and made again when the file on disk changes (a rebuild while
serving).

    scripts/serve-web.py BUILD_DIR [--port N] [--bind ADDR]
"""

import argparse
import gzip
import http.server
import os
import sys
import threading

# The page and what it loads; nothing else leaves the build folder.
PAGE_FILES = {
    "/index.html": "text/html; charset=utf-8",
    "/railshot.js": "text/javascript; charset=utf-8",
    "/railshot.wasm": "application/wasm",
    "/railshot.data": "application/octet-stream",
}


class PageFiles:
    """The served files, read from the build folder, with cached gzip copies."""

    def __init__(self, root):
        self.root = root
        self._cache = {}  # name -> (mtime_ns, size, raw bytes, gzip bytes)
        self._lock = threading.Lock()

    def get(self, name):
        """(raw, gzipped) bytes of a page file, or None when it is not one or is missing."""
        if name not in PAGE_FILES:
            return None
        path = os.path.join(self.root, name.lstrip("/"))
        try:
            st = os.stat(path)
        except OSError:
            return None
        key = (st.st_mtime_ns, st.st_size)
        with self._lock:
            cached = self._cache.get(name)
            if cached and cached[0] == key:
                return cached[1], cached[2]
        try:
            with open(path, "rb") as f:
                raw = f.read()
        except OSError:
            return None
        packed = gzip.compress(raw, compresslevel=6, mtime=0)
        with self._lock:
            self._cache[name] = (key, raw, packed)
        return raw, packed


def accepts_gzip(header):
    """True when an Accept-Encoding header value allows gzip (and does not refuse it with q=0)."""
    for part in (header or "").split(","):
        fields = [f.strip() for f in part.split(";")]
        if fields[0].lower() not in ("gzip", "*"):
            continue
        q = 1.0
        for f in fields[1:]:
            if f.lower().startswith("q="):
                try:
                    q = float(f[2:])
                except ValueError:
                    q = 0.0
        if q > 0:
            return True
    return False


def make_handler(files):
    class Handler(http.server.BaseHTTPRequestHandler):
        server_version = "railshot-web"

        def _answer(self, with_body):
            path = self.path.split("?", 1)[0].split("#", 1)[0]
            if path == "/":
                path = "/index.html"
            found = files.get(path)
            if found is None:
                self.send_error(404, "not a file of the page")
                return
            raw, packed = found
            use_gzip = accepts_gzip(self.headers.get("Accept-Encoding"))
            body = packed if use_gzip else raw
            self.send_response(200)
            self.send_header("Content-Type", PAGE_FILES[path])
            self.send_header("Content-Length", str(len(body)))
            if use_gzip:
                self.send_header("Content-Encoding", "gzip")
            self.send_header("Vary", "Accept-Encoding")
            # A rebuild must reach the next reload.
            self.send_header("Cache-Control", "no-cache")
            self.end_headers()
            if with_body:
                self.wfile.write(body)

        def do_GET(self):
            self._answer(True)

        def do_HEAD(self):
            self._answer(False)

        def log_message(self, fmt, *args):
            sys.stderr.write("serve-web: %s %s\n" % (self.address_string(), fmt % args))

    return Handler


def main(argv):
    parser = argparse.ArgumentParser(description="Serve the browser build of railshot.")
    parser.add_argument("build_dir")
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--bind", default="127.0.0.1")
    args = parser.parse_args(argv)
    if not os.path.isfile(os.path.join(args.build_dir, "index.html")):
        print("serve-web: %s holds no index.html: build the page first (./web.sh --build-only)" % args.build_dir,
              file=sys.stderr)
        return 1
    server = http.server.ThreadingHTTPServer((args.bind, args.port), make_handler(PageFiles(args.build_dir)))
    print("serve-web: serving the page of %s at http://%s:%d/ (Ctrl-C stops)"
          % (args.build_dir, args.bind, server.server_address[1]), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
