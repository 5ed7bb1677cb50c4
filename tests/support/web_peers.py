#!/usr/bin/env python3
"""Peers for the network tests, all on 127.0.0.1, made of Python's standard servers.

Given a folder, it makes a test certificate authority there with the openssl command (ca.pem)
and starts:
  plain       an XML-RPC server (xmlrpc.server) that also serves the web site's pages (GET);
  good        the same over TLS, with a certificate of the test authority for 127.0.0.1;
  selfsigned  the same with a self-signed certificate for 127.0.0.1;
  wrongname   the same with a certificate of the test authority for another host name;
  unknownca   the same with a certificate for 127.0.0.1 of an authority nobody trusts;
  proxy       a forwarding HTTP proxy: absolute-form requests are sent on, CONNECT is tunnelled.
It prints one line of JSON with the ports and the authority's file once all listen, then a
line "PROXY <request line>" for each request the proxy takes. "SKIP <why>" alone says that the
peers cannot run here. It ends when its standard input closes.

XML-RPC methods: snippet.list (a list of one favourite), echo (its parameter back).
Pages: /updates/* names version 1.6.10; /version.html is a small release-notes page.
"""

import json
import os
import select
import shutil
import socket
import socketserver
import ssl
import subprocess
import sys
import threading
from xmlrpc.server import SimpleXMLRPCRequestHandler, SimpleXMLRPCServer

print_lock = threading.Lock()


def say(line):
    with print_lock:
        print(line, flush=True)


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_certificates(folder):
    def path(name):
        return os.path.join(folder, name)

    def authority(name, subject):
        openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                "-keyout", path(name + ".key"), "-out", path(name + ".pem"), "-days", "2", "-subj", subject,
                "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")

    def server(name, issuer, alt_names):
        with open(path(name + ".ext"), "w") as ext:
            ext.write("subjectAltName=" + alt_names + "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
        openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                "-keyout", path(name + ".key"), "-out", path(name + ".csr"), "-subj", "/CN=Kolvane test server")
        openssl("x509", "-req", "-in", path(name + ".csr"), "-CA", path(issuer + ".pem"), "-CAkey",
                path(issuer + ".key"), "-CAcreateserial", "-out", path(name + ".pem"), "-days", "2",
                "-extfile", path(name + ".ext"))

    authority("ca", "/CN=Kolvane Test Authority")
    authority("otherca", "/CN=Unknown Test Authority")
    server("good", "ca", "IP:127.0.0.1,DNS:localhost")
    server("wrongname", "ca", "DNS:wrong.example")
    server("unknownca", "otherca", "IP:127.0.0.1")
    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", path("selfsigned.key"), "-out", path("selfsigned.pem"), "-days", "2",
            "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1")
    return path


class Handler(SimpleXMLRPCRequestHandler):
    rpc_paths = ()  # any path

    def do_GET(self):
        if self.path.startswith("/updates/"):
            body, status = b"<version>1.6.10</version>", 200
        elif self.path.startswith("/version.html"):
            body, status = b"<html><body><h1>What is new</h1></body></html>", 200
        else:
            body, status = b"not here", 404
        self.send_response(status)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class RpcServer(socketserver.ThreadingMixIn, SimpleXMLRPCServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # a refused handshake, a client that went: nothing to report


def start(server):
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


def rpc_server(certificate=None, key=None):
    server = RpcServer(("127.0.0.1", 0), requestHandler=Handler, logRequests=False, allow_none=True)
    server.register_function(lambda key: [{"id": 123, "title": "Sort", "language": "C"}], "snippet.list")
    server.register_function(lambda value: value, "echo")
    if certificate:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(certificate, key)
        # The handshake runs in the request's own thread, not in the one that accepts.
        server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    return start(server)


class ProxyHandler(socketserver.BaseRequestHandler):
    def handle(self):
        client = self.request
        head = b""
        while b"\r\n\r\n" not in head:
            data = client.recv(65536)
            if not data:
                return
            head += data
        head, rest = head.split(b"\r\n\r\n", 1)
        lines = head.split(b"\r\n")
        request_line = lines[0].decode("latin-1")
        say("PROXY " + request_line)
        method, target, version = request_line.split(" ", 2)
        if method == "CONNECT":
            host, port = target.rsplit(":", 1)
            upstream = socket.create_connection((host, int(port)))
            client.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
            if rest:
                upstream.sendall(rest)
        else:
            # http://host:port/path: sent on in origin form.
            address = target.split("://", 1)[1]
            hostport, _, path = address.partition("/")
            host, _, port = hostport.partition(":")
            upstream = socket.create_connection((host, int(port or 80)))
            kept = [line for line in lines[1:] if not line.lower().startswith(b"proxy-")]
            upstream.sendall(("%s /%s %s\r\n" % (method, path, version)).encode("latin-1")
                             + b"\r\n".join(kept) + b"\r\n\r\n" + rest)
        sockets = [client, upstream]
        try:
            while True:
                readable, _, _ = select.select(sockets, [], [], 30)
                if not readable:
                    return
                for s in readable:
                    data = s.recv(65536)
                    if not data:
                        return
                    (upstream if s is client else client).sendall(data)
        finally:
            upstream.close()


class ProxyServer(socketserver.ThreadingTCPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass


def main():
    if len(sys.argv) < 2:
        say("SKIP no folder given")
        return
    if not shutil.which("openssl"):
        say("SKIP the openssl command is not installed (scripts/setup installs it)")
        sys.stdin.read()
        return
    path = make_certificates(sys.argv[1])
    ports = {
        "plain": rpc_server(),
        "good": rpc_server(path("good.pem"), path("good.key")),
        "selfsigned": rpc_server(path("selfsigned.pem"), path("selfsigned.key")),
        "wrongname": rpc_server(path("wrongname.pem"), path("wrongname.key")),
        "unknownca": rpc_server(path("unknownca.pem"), path("unknownca.key")),
        "proxy": start(ProxyServer(("127.0.0.1", 0), ProxyHandler)),
        "ca": path("ca.pem"),
    }
    say(json.dumps(ports))
    sys.stdin.read()


if __name__ == "__main__":
    main()
