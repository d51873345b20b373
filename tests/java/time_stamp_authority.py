"""A time-stamp authority (RFC 3161) on 127.0.0.1 for signing test jars
with jarsigner -tsa: an HTTP server whose answers openssl ts -reply makes,
under a self-made certificate for time stamping. It lives as long as its
with block and answers only the requests of the test that started it.
"""
import http.server
import subprocess
import tempfile
import threading
from pathlib import Path

SUBJECT = "/CN=Probe Time Stamps/O=Probe"
CONFIG = """[ tsa ]
default_tsa = probe
[ probe ]
dir = {dir}
serial = $dir/serial
crypto_device = builtin
signer_cert = $dir/tsa.crt
signer_key = $dir/tsa.key
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha1, sha256, sha384, sha512
accuracy = secs:1
ordering = yes
tsa_name = no
ess_cert_id_chain = no
ess_cert_id_alg = sha256
"""


class TimeStampAuthority:
    def __init__(self):
        self._folder = tempfile.TemporaryDirectory(prefix="vrel-tsa-")
        self.folder = Path(self._folder.name)
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                        str(self.folder / "tsa.key"), "-out", str(self.folder / "tsa.crt"), "-days", "3650",
                        "-subj", SUBJECT, "-addext", "extendedKeyUsage=critical,timeStamping",
                        "-addext", "keyUsage=critical,digitalSignature"],
                       check=True, capture_output=True, timeout=120)
        (self.folder / "serial").write_text("01\n")
        (self.folder / "tsa.cnf").write_text(CONFIG.format(dir=self.folder))
        authority = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                query = self.rfile.read(int(self.headers.get("Content-Length", "0")))
                reply = authority.reply(query)
                self.send_response(200 if reply else 500)
                self.send_header("Content-Type", "application/timestamp-reply")
                self.send_header("Content-Length", str(len(reply)))
                self.end_headers()
                self.wfile.write(reply)

            def log_message(self, *args):
                pass

        self.server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
        self.server.timeout = 30
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.lock = threading.Lock()
        self.replies = 0

    def reply(self, query):
        with self.lock:
            (self.folder / "query.tsq").write_bytes(query)
            made = subprocess.run(["openssl", "ts", "-reply", "-config", str(self.folder / "tsa.cnf"), "-queryfile",
                                   str(self.folder / "query.tsq"), "-out", str(self.folder / "reply.tsr")],
                                  capture_output=True, timeout=120)
            if made.returncode != 0:
                return b""
            self.replies += 1
            return (self.folder / "reply.tsr").read_bytes()

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join(30)
        self._folder.cleanup()
