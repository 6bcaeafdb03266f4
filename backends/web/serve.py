#!/usr/bin/env python3
"""Serves the web build's site on 127.0.0.1 only, and prints its address.

    serve.py [--port N] [--quiet] SITE

It answers in HTTP/1.1 and keeps each connection open for the next request,
so that the page's requests and each picture's fetch do not wait for a new
connection; it sends the program as application/wasm, so that the browser
compiles it while it arrives; and it compresses the files that compress
(the page, its script and style, the program) with brotli or gzip where the
browser asks for them, compressing each file once.
"""
import argparse
import email.utils
import functools
import gzip
import http.server
import io
import os
import threading

try:
    import brotli
except ImportError:  # brotli is optional: gzip alone then
    brotli = None

COMPRESSIBLE = {".html", ".js", ".css", ".wasm", ".txt", ".svg", ".json"}


def accepted_encodings(header):
    """The codings of an Accept-Encoding header that it does not refuse (q=0)."""
    codings = set()
    for part in (header or "").split(","):
        name, _, params = part.strip().partition(";")
        name = name.strip().lower()
        q = 1.0
        for param in params.split(";"):
            key, _, value = param.strip().partition("=")
            if key.strip().lower() == "q":
                try:
                    q = float(value)
                except ValueError:
                    q = 0.0
        if name and q > 0:
            codings.add(name)
    return codings


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".woff2": "font/woff2",
                      ".html": "text/html; charset=utf-8", ".txt": "text/plain; charset=utf-8"}
    # An idle kept-open connection is closed after this many seconds.
    timeout = 60
    quiet = False
    # (path, mtime, size, coding) -> compressed bytes
    compressed = {}
    compressed_lock = threading.Lock()

    def log_message(self, format, *args):
        if not self.quiet:
            super().log_message(format, *args)

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path) and self.path.split("?", 1)[0].endswith("/"):
            path = os.path.join(path, "index.html")
        extension = os.path.splitext(path)[1].lower()
        if extension not in COMPRESSIBLE or not os.path.isfile(path):
            return super().send_head()
        codings = accepted_encodings(self.headers.get("Accept-Encoding"))
        coding = "br" if brotli and "br" in codings else "gzip" if "gzip" in codings else None
        if coding is None:
            return super().send_head()
        try:
            status = os.stat(path)
        except OSError:
            return super().send_head()
        modified = email.utils.formatdate(status.st_mtime, usegmt=True)
        since = self.headers.get("If-Modified-Since")
        if since and "If-None-Match" not in self.headers:
            try:
                if email.utils.parsedate_to_datetime(since).timestamp() >= int(status.st_mtime):
                    self.send_response(http.HTTPStatus.NOT_MODIFIED)
                    self.send_header("Last-Modified", modified)
                    self.send_header("Vary", "Accept-Encoding")
                    self.end_headers()
                    return None
            except (TypeError, ValueError, IndexError, OverflowError):
                pass
        body = self.compress(path, status, coding)
        self.send_response(http.HTTPStatus.OK)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", coding)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Last-Modified", modified)
        self.send_header("Vary", "Accept-Encoding")
        self.end_headers()
        return io.BytesIO(body)

    @classmethod
    def compress(cls, path, status, coding):
        key = (path, status.st_mtime_ns, status.st_size, coding)
        with cls.compressed_lock:
            body = cls.compressed.get(key)
        if body is None:
            with open(path, "rb") as f:
                data = f.read()
            body = brotli.compress(data, quality=11) if coding == "br" else gzip.compress(data, 9, mtime=0)
            with cls.compressed_lock:
                cls.compressed[key] = body
        return body


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", type=int, default=8000)
    parser.add_argument("--quiet", action="store_true", help="log no requests")
    parser.add_argument("site")
    args = parser.parse_args()
    Handler.quiet = args.quiet
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), functools.partial(Handler, directory=args.site))
    server.daemon_threads = True
    print("Wenderlow is served at http://127.0.0.1:%d/ (Ctrl+C stops it)" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
