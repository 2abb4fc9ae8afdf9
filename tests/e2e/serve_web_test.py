#!/usr/bin/env python3
# The page server of ./web.sh: only the page's files leave the build folder,
# compressed for clients that take gzip, fresh after a rebuild.
import gzip
import http.client
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "serve-web.py")


class ServeWebTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="railshot-serve-web-")
        root = cls.tmp.name
        cls.files = {
            "index.html": b"<!doctype html><title>railshot</title>" * 50,
            "railshot.js": b"var Module = {};" * 200,
            "railshot.wasm": bytes(range(256)) * 40,
            "railshot.data": b"\0" * 5000,
            # What a build folder also holds, and must not be served.
            "compile_commands.json": b"[]",
            "librs_bullet.a": b"!<arch>\n",
        }
        for name, data in cls.files.items():
            with open(os.path.join(root, name), "wb") as f:
                f.write(data)
        os.mkdir(os.path.join(root, "engine"))
        with open(os.path.join(root, "engine", "index.html"), "wb") as f:
            f.write(b"nested")
        cls.proc = subprocess.Popen([sys.executable, SCRIPT, root, "--port", "0"], stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL, text=True)
        line = cls.proc.stdout.readline()
        if "http://127.0.0.1:" not in line:
            cls.proc.kill()
            raise RuntimeError("the server did not start: " + line)
        cls.port = int(line.split("http://127.0.0.1:")[1].split("/")[0])

    @classmethod
    def tearDownClass(cls):
        cls.proc.terminate()
        cls.proc.wait(timeout=60)
        cls.tmp.cleanup()

    def get(self, path, encoding=None, method="GET"):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=60)
        headers = {"Accept-Encoding": encoding} if encoding is not None else {}
        conn.request(method, path, headers=headers)
        resp = conn.getresponse()
        body = resp.read()
        conn.close()
        return resp, body

    def test_page_files_plain_and_compressed(self):
        cases = [
            ("/", "index.html", "text/html; charset=utf-8"),
            ("/index.html", "index.html", "text/html; charset=utf-8"),
            ("/index.html?autoplay=1&fixed-dt=0.1", "index.html", "text/html; charset=utf-8"),
            ("/railshot.js", "railshot.js", "text/javascript; charset=utf-8"),
            ("/railshot.wasm", "railshot.wasm", "application/wasm"),
            ("/railshot.data", "railshot.data", "application/octet-stream"),
        ]
        for path, name, mime in cases:
            with self.subTest(path=path):
                resp, body = self.get(path)
                self.assertEqual(resp.status, 200)
                self.assertEqual(resp.getheader("Content-Type"), mime)
                self.assertIsNone(resp.getheader("Content-Encoding"))
                self.assertEqual(body, self.files[name])

                resp, body = self.get(path, "br, gzip;q=0.8, deflate")
                self.assertEqual(resp.getheader("Content-Encoding"), "gzip")
                self.assertLess(len(body), len(self.files[name]))
                self.assertEqual(gzip.decompress(body), self.files[name])

    def test_gzip_refused_with_q_zero(self):
        for encoding in ("gzip;q=0", "identity", "br"):
            with self.subTest(encoding=encoding):
                resp, body = self.get("/railshot.js", encoding)
                self.assertIsNone(resp.getheader("Content-Encoding"))
                self.assertEqual(body, self.files["railshot.js"])

    def test_nothing_else_is_served(self):
        for path in ("/compile_commands.json", "/librs_bullet.a", "/engine/index.html", "/../index.html",
                     "/%2e%2e/index.html", "/index.html/", "/missing.js"):
            with self.subTest(path=path):
                resp, _ = self.get(path)
                self.assertEqual(resp.status, 404)

    def test_head_has_no_body(self):
        resp, body = self.get("/railshot.wasm", "gzip", method="HEAD")
        self.assertEqual(resp.status, 200)
        self.assertEqual(body, b"")
        self.assertGreater(int(resp.getheader("Content-Length")), 0)

    def test_a_rebuilt_file_is_served_fresh(self):
        path = os.path.join(self.tmp.name, "railshot.data")
        _, first = self.get("/railshot.data", "gzip")
        new = b"\1" * 7000
        with open(path, "wb") as f:
            f.write(new)
        # A different size alone tells the change, whatever the clock's resolution.
        try:
            _, second = self.get("/railshot.data", "gzip")
            self.assertEqual(gzip.decompress(second), new)
            self.assertNotEqual(first, second)
        finally:
            with open(path, "wb") as f:
                f.write(self.files["railshot.data"])


if __name__ == "__main__":
    unittest.main()
