#!/usr/bin/env python3
"""Serves glintorb's web page from its site folder on 127.0.0.1.

    serve.py [--port N] [--no-isolation] SITE

Every answer carries the cross-origin isolation headers that the page's threads need
(Cross-Origin-Opener-Policy: same-origin, Cross-Origin-Embedder-Policy: require-corp), unless
--no-isolation is given: then the site is served as static hosting would serve it, and the
page's service worker must add them. Port 0 (the default) picks a free port. The first line
printed is the page's address; the server then runs until it is interrupted.
"""
import argparse
import functools
import http.server
import sys


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    isolation = True
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.js': 'text/javascript',
                      '.data': 'application/octet-stream', '.map': 'application/octet-stream'}

    def end_headers(self):
        if self.isolation:
            self.send_header('Cross-Origin-Opener-Policy', 'same-origin')
            self.send_header('Cross-Origin-Embedder-Policy', 'require-corp')
        self.send_header('Cache-Control', 'no-store')
        super().end_headers()

    def log_message(self, format, *args):
        pass


def main():
    parser = argparse.ArgumentParser(description='Serves glintorb\'s web page on 127.0.0.1.')
    parser.add_argument('site', help='the site folder (make web writes it)')
    parser.add_argument('--port', type=int, default=0, help='port to listen on (0: a free one)')
    parser.add_argument('--no-isolation', action='store_true',
                        help='leave out the isolation headers, as static hosting would')
    options = parser.parse_args()
    handler = functools.partial(SiteHandler, directory=options.site)
    SiteHandler.isolation = not options.no_isolation
    with http.server.ThreadingHTTPServer(('127.0.0.1', options.port), handler) as server:
        print(f'glintorb web page: http://127.0.0.1:{server.server_address[1]}/', flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == '__main__':
    sys.exit(main())
