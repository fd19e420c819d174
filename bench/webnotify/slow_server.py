#!/usr/bin/env python3
"""A loopback HTTP server whose every page answers after a delay: /p/N gives a small complete
page with a Last-Modified date. Prints "PORT n" once it listens. Used by bench_webnotify."""
import http.server
import socketserver
import sys
import time

DELAY = float(sys.argv[1]) if len(sys.argv) > 1 else 0.2
BODY = b"<html><body>" + b"x" * 400 + b"</body></html>"


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        time.sleep(DELAY)
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(BODY)))
        self.send_header("Last-Modified", "Wed, 15 Dec 1999 10:20:30 GMT")
        self.end_headers()
        self.wfile.write(BODY)

    def log_message(self, *args):
        pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    request_queue_size = 256


server = Server(("127.0.0.1", 0), Handler)
print("PORT", server.server_address[1], flush=True)
server.serve_forever()
