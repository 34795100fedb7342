#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Serves the web page built by scripts/build-web.sh (Python's standard
library only):

    serve_web.py [--port PORT] [--bind ADDRESS] [--quiet] SITE_DIR

- The compressed copies the build writes beside the files (NAME.br, NAME.gz)
  go to browsers that take them, with Content-Encoding and
  Vary: Accept-Encoding; others get the file itself. A copy older than its
  file is not used.
- Every response says Cache-Control: no-cache with an ETag and a
  Last-Modified: the file names stay the same from build to build, so a
  browser may keep a file but asks each time whether it has changed (an
  unchanged file costs a 304). Opening the page with no network is the
  service worker's work, not the HTTP cache's.
- The types a browser insists on: application/wasm (compiled while it
  loads), application/manifest+json.
"""

import argparse
import email.utils
import http.server
import os
import sys
import urllib.parse

TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.wasm': 'application/wasm',
    '.webmanifest': 'application/manifest+json',
    '.json': 'application/json',
    '.png': 'image/png',
    '.txt': 'text/plain; charset=utf-8',
    '.gz': 'application/gzip',
    '.br': 'application/octet-stream',
}

# The compressed copies, the better first: (Content-Encoding, suffix).
CODINGS = (('br', '.br'), ('gzip', '.gz'))


def accepted(header, coding):
    """Whether an Accept-Encoding header takes the coding: named with a
    weight above 0, or not named and `*` is taken. No header: the file as it
    is."""
    if header is None:
        return False
    weights = {}
    for part in header.split(','):
        fields = [f.strip() for f in part.split(';')]
        if not fields[0]:
            continue
        weight = 1.0
        for field in fields[1:]:
            if field.lower().startswith('q='):
                try:
                    weight = float(field[2:])
                except ValueError:
                    weight = 0.0
        weights[fields[0].lower()] = weight
    if coding in weights:
        return weights[coding] > 0
    return weights.get('*', 0) > 0


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    quiet = False

    def log_message(self, *args):
        if not self.quiet:
            super().log_message(*args)

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            if not urllib.parse.urlsplit(self.path).path.endswith('/'):
                parts = urllib.parse.urlsplit(self.path)
                self.send_response(301)
                self.send_header('Location', urllib.parse.urlunsplit(
                    (parts[0], parts[1], parts[2] + '/', parts[3], parts[4])))
                self.send_header('Content-Length', '0')
                self.end_headers()
                return None
            path = os.path.join(path, 'index.html')
        if not os.path.isfile(path):
            self.send_error(404, 'Not found')
            return None

        base, suffix = os.path.splitext(path)
        content_type = TYPES.get(suffix.lower(), 'application/octet-stream')
        plain = os.stat(path)
        sent, coding, varies = path, None, False
        for name, ending in CODINGS:
            try:
                packed = os.stat(path + ending)
            except OSError:
                continue
            if packed.st_mtime_ns < plain.st_mtime_ns:
                continue   # left from an older build of the file
            varies = True
            if coding is None and accepted(self.headers.get('Accept-Encoding'), name):
                sent, coding = path + ending, name
        stat = os.stat(sent)
        etag = '"%x-%x%s"' % (stat.st_mtime_ns, stat.st_size, '-' + coding if coding else '')

        def common_headers():
            self.send_header('ETag', etag)
            self.send_header('Last-Modified', email.utils.formatdate(stat.st_mtime, usegmt=True))
            self.send_header('Cache-Control', 'no-cache')
            if varies:
                self.send_header('Vary', 'Accept-Encoding')

        if self.not_modified(etag, stat.st_mtime):
            self.send_response(304)
            common_headers()
            self.end_headers()
            return None
        try:
            f = open(sent, 'rb')
        except OSError:
            self.send_error(404, 'Not found')
            return None
        self.send_response(200)
        self.send_header('Content-Type', content_type)
        self.send_header('Content-Length', str(stat.st_size))
        if coding:
            self.send_header('Content-Encoding', coding)
        self.send_header('X-Content-Type-Options', 'nosniff')
        common_headers()
        self.end_headers()
        return f

    def not_modified(self, etag, mtime):
        tags = self.headers.get('If-None-Match')
        if tags is not None:
            return tags.strip() == '*' or etag in [t.strip().removeprefix('W/') for t in tags.split(',')]
        since = self.headers.get('If-Modified-Since')
        if since:
            try:
                return int(mtime) <= email.utils.parsedate_to_datetime(since).timestamp()
            except (TypeError, ValueError):
                return False
        return False


def make_server(site, port=0, bind='127.0.0.1', quiet=True):
    """A server of the site on the port (0: any free one), not yet serving:
    call serve_forever() (in a thread), and shutdown() and server_close()
    to stop it."""
    site = os.path.abspath(site)

    class Handler(SiteHandler):
        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=site, **kwargs)
    Handler.quiet = quiet
    return http.server.ThreadingHTTPServer((bind, port), Handler)


def main():
    parser = argparse.ArgumentParser(description='Serves the web page of Tallybrook 1+2.')
    parser.add_argument('site', help='the page built by scripts/build-web.sh (build-web/site)')
    parser.add_argument('--port', type=int, default=8000)
    parser.add_argument('--bind', default='127.0.0.1', help='the address to listen on (127.0.0.1)')
    parser.add_argument('--quiet', action='store_true', help='no line for each request')
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.site, 'index.html')):
        sys.exit('serve_web.py: %s holds no built page' % args.site)
    server = make_server(args.site, args.port, args.bind, args.quiet)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == '__main__':
    main()
