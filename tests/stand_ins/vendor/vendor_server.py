#!/usr/bin/env python3
"""Loopback HTTPS stand-in for the vendor's services (see README.md here).

Standard library only. Everything it needs lives in one folder (--dir): it
makes a test CA and a leaf certificate there with openssl, re-reads
routes.json on every request, appends each request to requests.jsonl, and
writes ready.json (the port) once it accepts connections and stopped when it
has ended.
"""

import argparse
import base64
import http
import json
import os
import signal
import socket
import ssl
import subprocess
import sys
import threading
import time

# Any read from a client that takes longer than this ends that connection, so
# a client that goes quiet cannot keep a thread forever. Stalls and the lease
# do not read and are not bounded by it.
READ_TIMEOUT_SECONDS = 60
MAX_HEAD_BYTES = 256 * 1024
MAX_BODY_BYTES = 64 * 1024 * 1024


class Stopping:
    """The one reason to end: lease gone, stdin closed, SIGTERM or lifetime."""

    def __init__(self):
        self.event = threading.Event()
        self.lock = threading.Lock()
        self.sockets = set()

    def track(self, sock):
        with self.lock:
            self.sockets.add(sock)

    def forget(self, sock):
        with self.lock:
            self.sockets.discard(sock)

    def close_all(self):
        with self.lock:
            open_sockets = list(self.sockets)
        for sock in open_sockets:
            try:
                sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def make_certificates(folder, names, openssl):
    """A fresh CA and a leaf for `names`; the keys never leave `folder`."""
    def path(name):
        return os.path.join(folder, name)

    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    with open(path("leaf.ext"), "w", encoding="ascii") as ext:
        ext.write("subjectAltName=" + ",".join("DNS:" + n for n in names) + "\n")
        ext.write("basicConstraints=critical,CA:FALSE\n")
        ext.write("extendedKeyUsage=serverAuth\n")
    steps = [
        ["req", "-x509", *ec, "-keyout", path("ca.key"), "-out", path("ca.pem"),
         "-days", "2", "-subj", "/CN=Sorvanelle Vendor Test CA",
         "-addext", "basicConstraints=critical,CA:TRUE",
         "-addext", "keyUsage=critical,keyCertSign"],
        ["req", *ec, "-keyout", path("leaf.key"), "-out", path("leaf.csr"),
         "-subj", "/CN=" + names[0]],
        ["x509", "-req", "-in", path("leaf.csr"), "-CA", path("ca.pem"),
         "-CAkey", path("ca.key"), "-CAcreateserial", "-out", path("leaf.pem"),
         "-days", "2", "-extfile", path("leaf.ext")],
    ]
    for args in steps:
        done = subprocess.run([openssl, *args], stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=False)
        if done.returncode != 0:
            raise RuntimeError("openssl " + args[0] + " failed: " +
                               done.stdout.decode("utf-8", "replace"))


class Stream:
    """Buffered reads over a plain or TLS socket."""

    def __init__(self, sock, buffered=b""):
        self.sock = sock
        self.buffer = buffered

    def _fill(self):
        chunk = self.sock.recv(65536)
        if not chunk:
            raise EOFError()
        self.buffer += chunk

    def read_head(self):
        while True:
            end = self.buffer.find(b"\r\n\r\n")
            if end >= 0:
                head, self.buffer = self.buffer[:end], self.buffer[end + 4:]
                return head
            if len(self.buffer) > MAX_HEAD_BYTES:
                raise ValueError("request head too long")
            self._fill()

    def read_exact(self, count):
        if count > MAX_BODY_BYTES:
            raise ValueError("request body too long")
        while len(self.buffer) < count:
            self._fill()
        data, self.buffer = self.buffer[:count], self.buffer[count:]
        return data

    def read_line(self):
        while b"\r\n" not in self.buffer:
            if len(self.buffer) > MAX_HEAD_BYTES:
                raise ValueError("line too long")
            self._fill()
        line, self.buffer = self.buffer.split(b"\r\n", 1)
        return line


def parse_head(head):
    lines = head.split(b"\r\n")
    parts = lines[0].decode("latin-1").split(" ")
    if len(parts) < 2:
        raise ValueError("bad request line")
    headers = []
    for raw in lines[1:]:
        if b":" not in raw:
            continue
        name, value = raw.split(b":", 1)
        headers.append((name.decode("utf-8", "replace"),
                        value.strip(b" \t").decode("utf-8", "replace")))
    return parts[0], parts[1], headers


def first_header(headers, name):
    for key, value in headers:
        if key.lower() == name.lower():
            return value
    return None


def host_without_port(value):
    if value is None:
        return ""
    if value.startswith("["):
        return value[1:value.find("]")] if "]" in value else value
    name, colon, port = value.rpartition(":")
    return name if colon and port.isdigit() else value


def read_body(stream, headers):
    if (first_header(headers, "Transfer-Encoding") or "").lower() == "chunked":
        body = b""
        while True:
            size = int(stream.read_line().split(b";")[0].strip(), 16)
            if size == 0:
                while stream.read_line():  # trailers
                    pass
                return body
            body += stream.read_exact(size)
            stream.read_line()
    length = first_header(headers, "Content-Length")
    return stream.read_exact(int(length)) if length else b""


class Server:
    def __init__(self, args):
        self.dir = args.dir
        self.routes_path = args.routes or os.path.join(args.dir, "routes.json")
        self.log_path = args.log or os.path.join(args.dir, "requests.jsonl")
        self.stopping = Stopping()
        self.log_lock = threading.Lock()
        self.lease_seen = threading.Event()
        self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.context.load_cert_chain(os.path.join(args.dir, "leaf.pem"),
                                     os.path.join(args.dir, "leaf.key"))
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.bind(("127.0.0.1", args.port))
        self.listener.listen(128)
        self.port = self.listener.getsockname()[1]

    # -- routes and log -------------------------------------------------

    def load_routes(self):
        try:
            with open(self.routes_path, "rb") as f:
                document = json.loads(f.read().decode("utf-8"))
        except FileNotFoundError:
            return []
        return document.get("routes", []) if isinstance(document, dict) else document

    def choose(self, method, host, target, headers):
        """Routes naming a header beat those that do not; then the first wins."""
        matches = []
        for index, route in enumerate(self.load_routes()):
            if route.get("host") and route["host"].lower() != host.lower():
                continue
            if route.get("path") is not None and route["path"] != target:
                continue
            if route.get("method") and route["method"] != method:
                continue
            when = route.get("when_header")
            if when is not None and first_header(headers, when[0]) != when[1]:
                continue
            matches.append((0 if when is not None else 1, index, route))
        return min(matches, key=lambda m: (m[0], m[1]))[2] if matches else None

    def record(self, entry):
        line = (json.dumps(entry) + "\n").encode("ascii")
        with self.log_lock:
            descriptor = os.open(self.log_path, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o600)
            try:
                os.write(descriptor, line)  # one write: a reader sees whole lines
            finally:
                os.close(descriptor)

    # -- connections ----------------------------------------------------

    def serve_forever(self):
        while not self.stopping.event.is_set():
            try:
                sock, _ = self.listener.accept()
            except OSError:
                if self.stopping.event.is_set():
                    return
                continue
            threading.Thread(target=self.connection, args=(sock,), daemon=True).start()

    def connection(self, sock):
        self.stopping.track(sock)
        try:
            sock.settimeout(READ_TIMEOUT_SECONDS)
            first = sock.recv(1, socket.MSG_PEEK)
            if not first:
                return
            if first[0] == 0x16:  # a TLS ClientHello
                self.over_tls(sock, None)
                return
            stream = Stream(sock)
            method, target, headers = parse_head(stream.read_head())
            if method == "LEASE":
                self.lease(sock)
            elif method == "CONNECT":
                sock.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
                self.over_tls(sock, target)
            else:
                self.exchange(stream, sock, method, target, headers, None)
        except (OSError, EOFError, ValueError, ssl.SSLError):
            pass
        finally:
            self.stopping.forget(sock)
            try:
                sock.close()
            except OSError:
                pass

    def lease(self, sock):
        # The test holds this connection while it needs the server; its end
        # (also when the test process dies) ends the server.
        self.lease_seen.set()
        sock.settimeout(None)
        sock.sendall(b"OK\r\n")
        try:
            while sock.recv(4096):
                pass
        finally:
            self.stopping.event.set()

    def over_tls(self, sock, via_connect):
        try:
            tls = self.context.wrap_socket(sock, server_side=True)
        except (OSError, ssl.SSLError):
            return  # the client refused the certificate, or went away
        self.stopping.track(tls)
        try:
            stream = Stream(tls)
            method, target, headers = parse_head(stream.read_head())
            self.exchange(stream, tls, method, target, headers, via_connect)
        finally:
            self.stopping.forget(tls)
            tls.close()

    def exchange(self, stream, sock, method, target, headers, via_connect):
        body = read_body(stream, headers)
        host_header = first_header(headers, "Host")
        host = host_without_port(host_header)
        path_and_query = target
        # Wine's WinHTTP sends the absolute form ("https://name:443/path")
        # even inside a CONNECT tunnel; the authority then names the host.
        scheme_end = target.find("://")
        if scheme_end > 0 and "/" not in target[:scheme_end]:
            rest = target[scheme_end + 3:]
            slash = rest.find("/")
            authority, path_and_query = (rest, "/") if slash < 0 else (rest[:slash], rest[slash:])
            host = host_without_port(authority.rpartition("@")[2])
        self.record({
            "method": method,
            "target": target,
            "path_and_query": path_and_query,
            "host": host,
            "host_header": host_header,
            "via_connect": via_connect,
            "headers": [[n, v] for n, v in headers],
            "body_base64": base64.b64encode(body).decode("ascii"),
        })
        route = self.choose(method, host, path_and_query, headers)
        if route is None:
            self.answer(sock, 404, ["Content-Type: text/plain"], b"no route\n", None)
            return
        if route.get("stall"):
            seconds = route.get("stall_seconds")
            self.stopping.event.wait(None if seconds is None else float(seconds))
            return
        if route.get("delay_ms"):
            if self.stopping.event.wait(int(route["delay_ms"]) / 1000.0):
                return
        if route.get("body_base64") is not None:
            payload = base64.b64decode(route["body_base64"])
        else:
            payload = route.get("body", "").encode("utf-8")
        self.answer(sock, int(route.get("status", 200)), route.get("headers", []), payload,
                    route.get("cut_body_after"), int(route.get("fill_bytes", 0)),
                    bool(route.get("chunked")))

    def answer(self, sock, status, header_lines, payload, cut_after, fill=0, chunked=False):
        try:
            reason = http.HTTPStatus(status).phrase
        except ValueError:
            reason = "Status"
        names = {line.split(":", 1)[0].strip().lower() for line in header_lines}
        head = "HTTP/1.1 %d %s\r\n" % (status, reason)
        head += "".join(line + "\r\n" for line in header_lines)
        if chunked:
            head += "Transfer-Encoding: chunked\r\n"
        elif "content-length" not in names and "transfer-encoding" not in names:
            head += "Content-Length: %d\r\n" % (len(payload) + fill)
        if "connection" not in names:
            head += "Connection: close\r\n"
        sent = payload if cut_after is None else payload[:int(cut_after)]
        sock.sendall(head.encode("utf-8") + b"\r\n")
        for piece in body_pieces(sent, 0 if cut_after is not None else fill):
            sock.sendall(b"%x\r\n%s\r\n" % (len(piece), piece) if chunked else piece)
        if chunked and cut_after is None:
            sock.sendall(b"0\r\n\r\n")
        if isinstance(sock, ssl.SSLSocket):
            # close_notify, so that a body cut short reads as a short body
            # and not as a broken connection.
            try:
                sock.settimeout(1)
                sock.unwrap()
            except (OSError, ssl.SSLError, ValueError):
                pass

    def stop(self):
        self.stopping.event.set()
        try:
            self.listener.close()
        except OSError:
            pass
        self.stopping.close_all()


def body_pieces(payload, fill):
    """The body in pieces of at most 1 MiB: the payload, then `fill` filler
    bytes made as they go, so a huge body never sits in memory whole."""
    step = 1 << 20
    for start in range(0, len(payload), step):
        yield payload[start:start + step]
    block = b"x" * min(fill, step)
    while fill > 0:
        yield block[:min(fill, step)]
        fill -= min(fill, step)


def write_atomically(path, text):
    temporary = path + ".tmp"
    with open(temporary, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(temporary, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--dir", required=True, help="folder for certificates, routes and log")
    parser.add_argument("--names", required=True, help="comma-separated DNS names of the leaf")
    parser.add_argument("--openssl", default="/usr/bin/openssl")
    parser.add_argument("--port", type=int, default=0, help="0: the OS picks")
    parser.add_argument("--routes", help="routes file (default: <dir>/routes.json)")
    parser.add_argument("--log", help="request log (default: <dir>/requests.jsonl)")
    parser.add_argument("--watch-stdin", action="store_true",
                        help="end when standard input reaches its end")
    parser.add_argument("--lease-wait", type=float, default=0,
                        help="end unless a LEASE connection arrives within this many seconds")
    parser.add_argument("--max-seconds", type=float, default=900,
                        help="end after this many seconds in any case")
    args = parser.parse_args()

    names = [n for n in args.names.split(",") if n]
    if not names:
        parser.error("--names needs at least one name")
    make_certificates(args.dir, names, args.openssl)
    server = Server(args)

    signal.signal(signal.SIGTERM, lambda *_: server.stopping.event.set())
    signal.signal(signal.SIGINT, lambda *_: server.stopping.event.set())
    if args.watch_stdin:
        def watch():
            while sys.stdin.buffer.read(4096):
                pass
            server.stopping.event.set()
        threading.Thread(target=watch, daemon=True).start()

    threading.Thread(target=server.serve_forever, daemon=True).start()
    write_atomically(os.path.join(args.dir, "ready.json"), json.dumps({"port": server.port}))
    print(server.port, flush=True)

    started = time.monotonic()
    while not server.stopping.event.wait(0.2):
        elapsed = time.monotonic() - started
        if elapsed > args.max_seconds:
            break
        if args.lease_wait and elapsed > args.lease_wait and not server.lease_seen.is_set():
            break
    server.stop()
    write_atomically(os.path.join(args.dir, "stopped"), "")
    # Connection threads may still be blocked in a stall or a send; they hold
    # nothing that needs an orderly end.
    os._exit(0)


if __name__ == "__main__":
    main()
