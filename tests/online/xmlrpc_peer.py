#!/usr/bin/env python3
"""A standard XML-RPC peer for the client's tests: Python's own xmlrpc.server on 127.0.0.1.

Two servers run, one answering in UTF-8 and one in ISO-8859-1 (its answers say so in their XML
declaration). Their ports are printed on one line, "<utf-8 port> <latin-1 port>", once both
listen. The process ends when its standard input closes.
"""

import sys
import threading
import xmlrpc.client
from xmlrpc.server import SimpleXMLRPCServer

SAMPLES = {
    "int": 42,
    "negative int": -7,
    "double": 2.5,
    "true": True,
    "false": False,
    "string": "caf\u00e9 \u2713 <&> \"quoted\"",
    "crlf string": "one\r\ntwo\nthree",
    "empty string": "",
    "blank string": "  ",
    "base64": xmlrpc.client.Binary(b"\x00\x01\xfe\xff"),
    "date": xmlrpc.client.DateTime("20140506T07:08:09"),
    "empty array": [],
    "empty struct": {},
    "array": [1, "two", 3.5],
    "nested": {"list": [1, {"inner": [], "name": "x"}, []], "map": {}, "deep": [[["bottom"]]]},
}


def value(kind):
    return SAMPLES[kind]


def echo(*params):
    return list(params)


def first(value):
    """The one parameter, back as it came: nesting is kept level for level."""
    return value


def received(*params):
    """What arrived, as Python writes it: every character shown, CR included."""
    return ascii(params)


def fail(code, text):
    raise xmlrpc.client.Fault(code, text)


def serve(encoding):
    server = SimpleXMLRPCServer(("127.0.0.1", 0), logRequests=False, encoding=encoding)
    server.register_function(value, "value")
    server.register_function(echo, "echo")
    server.register_function(first, "first")
    server.register_function(received, "received")
    server.register_function(fail, "fail")
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


def main():
    ports = [serve("utf-8"), serve("iso-8859-1")]
    print(*ports, flush=True)
    sys.stdin.read()


if __name__ == "__main__":
    main()
