#!/usr/bin/env python3
"""Serves glintorb's web page from its site folder on 127.0.0.1.

    serve.py [--port N] [--no-isolation] [--log FILE] SITE

Every answer carries the cross-origin isolation headers that the page's threads need
(Cross-Origin-Opener-Policy: same-origin, Cross-Origin-Embedder-Policy: require-corp), unless
--no-isolation is given: then the site is served as static hosting would serve it, and the
page's service worker must add them. Files may be kept by the browser but are revalidated on
each use (Cache-Control: no-cache, answered "304 Not Modified" while the file's time is the
same), so the page's workers reuse what the page loaded and a rebuilt site is seen at once.
--log FILE appends a line "STATUS PATH" for every answer. Port 0 (the default) picks a free
port. The first line printed is the page's address; the server then runs until it is
interrupted.
"""
import argparse
import functools
import http.server
import sys


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    isolation = True
    log = None
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.js': 'text/javascript',
                      '.data': 'application/octet-stream', '.map': 'application/octet-stream'}

    def end_headers(self):
        if self.isolation:
            self.send_header('Cross-Origin-Opener-Policy', 'same-origin')
            self.send_header('Cross-Origin-Embedder-Policy', 'require-corp')
        self.send_header('Cache-Control', 'no-cache')
        super().end_headers()

    def log_request(self, code='-', size='-'):
        if self.log:
            with open(self.log, 'a', encoding='utf-8') as log:
                log.write(f'{int(code)} {self.path}\n')

    def log_message(self, format, *args):
        pass


def main():
    parser = argparse.ArgumentParser(description='Serves glintorb\'s web page on 127.0.0.1.')
    parser.add_argument('site', help='the site folder (make web writes it)')
    parser.add_argument('--port', type=int, default=0, help='port to listen on (0: a free one)')
    parser.add_argument('--no-isolation', action='store_true',
                        help='leave out the isolation headers, as static hosting would')
    parser.add_argument('--log', help='append "STATUS PATH" for every answer to this file')
    options = parser.parse_args()
    handler = functools.partial(SiteHandler, directory=options.site)
    SiteHandler.isolation = not options.no_isolation
    SiteHandler.log = options.log
    with http.server.ThreadingHTTPServer(('127.0.0.1', options.port), handler) as server:
        print(f'glintorb web page: http://127.0.0.1:{server.server_address[1]}/', flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == '__main__':
    sys.exit(main())
