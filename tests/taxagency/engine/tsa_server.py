#!/usr/bin/env python3
"""A time-stamping authority for tests only, on the loopback: each POSTed
request is answered by `openssl ts -reply` with the given configuration.

  tsa_server.py PORT_FILE CONFIG [MODE]

Listens on a free port of 127.0.0.1, writes the port number to PORT_FILE
once it listens, and serves until killed. Each answer is also kept as
reply-N.tsr in the current folder, for the test to look at. MODE shapes
the answers as an authority gone wrong would: "reject" refuses every
request (PKIStatus rejection), "replay:FILE" answers every request with
the answer kept in FILE (a token about another request).
"""
import http.server
import os
import subprocess
import sys
import tempfile


# TimeStampResp ::= SEQUENCE { status PKIStatusInfo ::= SEQUENCE { status 2 (rejection) } }
REJECTION = bytes.fromhex("30053003020102")


class Authority(http.server.BaseHTTPRequestHandler):
    config = ""
    mode = ""
    answered = 0

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        query = self.rfile.read(length)
        if Authority.mode == "reject":
            self.answer(REJECTION)
            return
        if Authority.mode.startswith("replay:"):
            self.answer(open(Authority.mode[len("replay:"):], "rb").read())
            return
        with tempfile.TemporaryDirectory() as folder:
            query_file = os.path.join(folder, "query.tsq")
            reply_file = os.path.join(folder, "reply.tsr")
            with open(query_file, "wb") as f:
                f.write(query)
            made = subprocess.run(["openssl", "ts", "-reply", "-config", Authority.config, "-queryfile", query_file,
                                   "-out", reply_file], capture_output=True)
            if made.returncode != 0:
                sys.stderr.write(made.stderr.decode(errors="replace"))
                self.send_error(500)
                return
            reply = open(reply_file, "rb").read()
        Authority.answered += 1
        with open(f"reply-{Authority.answered}.tsr", "wb") as f:
            f.write(reply)
        self.answer(reply)

    def answer(self, reply):
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    def log_message(self, *args):
        pass


def main():
    port_file, Authority.config = sys.argv[1], os.path.abspath(sys.argv[2])
    Authority.mode = sys.argv[3] if len(sys.argv) > 3 else ""
    server = http.server.HTTPServer(("127.0.0.1", 0), Authority)
    with open(port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(port_file + ".tmp", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
