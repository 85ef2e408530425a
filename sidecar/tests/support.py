"""Shared pieces of the server tests: a generated model, a loopback catalogue and file
server, and the server process under test."""
import hashlib
import http.server
import json
import os
import queue
import re
import shutil
import socketserver
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD = os.environ.get("NUVO_SIDECAR_BUILD", os.path.join(ROOT, "build", "sidecar"))
TEST_SERVER = os.path.join(BUILD, "nuvo-llm-server-test")
RELEASE_SERVER = os.path.join(BUILD, "nuvo-llm-server")
GGUF_PY = os.path.join(BUILD, "llama.cpp", "gguf-py")
MAKE_MODEL = os.path.join(ROOT, "sidecar", "tools", "make_test_model.py")
ORIGIN = "nuvo://localhost"


def make_model(path, *extra):
    subprocess.run([MAKE_MODEL, path, "--gguf-py", GGUF_PY, *extra], check=True, stdout=subprocess.DEVNULL)
    with open(path, "rb") as f:
        data = f.read()
    return data, hashlib.sha256(data).hexdigest()


class ModelHost:
    """Serves /catalogue.json and /models/<name> on a free loopback port. Downloads honour
    Range, can be slowed down, and can be cut off after a number of bytes."""

    def __init__(self):
        self.files = {}  # name -> bytes
        self.catalogue = {"models": []}
        self.chunk_delay = 0.0
        self.cut_after = None  # bytes of body after which one response is cut off
        self.ignore_range = False  # answer every request with the whole file
        self.ranges = []  # the Range header of every model request ("" when none)
        host = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_GET(self):
                if self.path == "/catalogue.json":
                    body = json.dumps(host.catalogue).encode()
                    self.send_response(200)
                    self.send_header("Content-Type", "application/json")
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    self.wfile.write(body)
                    return
                name = self.path.removeprefix("/models/")
                data = host.files.get(name)
                if data is None:
                    self.send_error(404)
                    return
                requested = self.headers.get("Range", "")
                host.ranges.append(requested)
                start = 0
                m = re.fullmatch(r"bytes=(\d+)-", requested)
                if m and not host.ignore_range:
                    start = int(m.group(1))
                    self.send_response(206)
                    self.send_header("Content-Range", f"bytes {start}-{len(data) - 1}/{len(data)}")
                else:
                    self.send_response(200)
                self.send_header("Content-Length", str(len(data) - start))
                self.end_headers()
                cut, host.cut_after = host.cut_after, None
                sent = 0
                for at in range(start, len(data), 16384):
                    piece = data[at : at + 16384]
                    if cut is not None and sent + len(piece) > cut:
                        self.wfile.write(piece[: cut - sent])
                        self.wfile.flush()
                        self.close_connection = True
                        return
                    try:
                        self.wfile.write(piece)
                        self.wfile.flush()
                    except (BrokenPipeError, ConnectionResetError):
                        return
                    sent += len(piece)
                    time.sleep(host.chunk_delay)

        class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
            daemon_threads = True
            allow_reuse_address = True

        self.server = Server(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def offer(self, key, data, sha256=None, **fields):
        self.files[key + ".gguf"] = data
        entry = {
            "key": key,
            "name": fields.get("name", key.title()),
            "tagline": fields.get("tagline", "A small local model"),
            "size_bytes": len(data),
            "min_ram_gb": fields.get("min_ram_gb", 4),
            "url": f"{self.url}/models/{key}.gguf",
            "sha256": sha256 or hashlib.sha256(data).hexdigest(),
        }
        self.catalogue["models"].append(entry)
        return entry

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class Sidecar:
    """One server process on a free port, its output collected line by line."""

    def __init__(self, model_dir, catalogue_url=None, parent_pid=None, program=TEST_SERVER, extra=()):
        args = [program, "--port", "0", "--origin", ORIGIN, "--model-dir", model_dir]
        if parent_pid is not None:
            args += ["--parent-pid", str(parent_pid)]
        if catalogue_url is not None:
            args += ["--catalogue-url", catalogue_url]
        args += list(extra)
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.lines = []
        self._new = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        line = self.wait_line("listening on", timeout=20)
        self.base = re.search(r"http://127\.0\.0\.1:\d+", line).group(0)

    def _read(self):
        for line in self.proc.stdout:
            self.lines.append(line.rstrip("\n"))
            self._new.put(line)
        self._new.put(None)

    def wait_line(self, text, timeout=30):
        deadline = time.monotonic() + timeout
        seen = 0
        while True:
            for line in self.lines[seen:]:
                if text in line:
                    return line
            seen = len(self.lines)
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"no line with {text!r}; output so far:\n" + "\n".join(self.lines))
            try:
                if self._new.get(timeout=left) is None and not any(text in l for l in self.lines[seen:]):
                    raise AssertionError(f"exited before {text!r}; output:\n" + "\n".join(self.lines))
            except queue.Empty:
                pass

    def request(self, method, path, body=None, headers=None, timeout=60):
        data = None if body is None else (body if isinstance(body, bytes) else json.dumps(body).encode())
        req = urllib.request.Request(self.base + path, data=data, method=method, headers=headers or {})
        if data is not None:
            req.add_header("Content-Type", "application/json")
        try:
            with urllib.request.urlopen(req, timeout=timeout) as res:
                return res.status, dict(res.headers), res.read().decode()
        except urllib.error.HTTPError as e:
            return e.code, dict(e.headers), e.read().decode()

    def json(self, method, path, body=None, **kw):
        status, _, text = self.request(method, path, body, **kw)
        return status, json.loads(text) if text else None

    def status(self):
        return self.json("GET", "/nuvo/status")[1]

    def wait_status(self, predicate, timeout=60, every=0.02):
        """Polls the status until predicate holds; answers it and every status seen."""
        seen = []
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            s = self.status()
            seen.append(s)
            if predicate(s):
                return s, seen
            time.sleep(every)
        raise AssertionError(f"status never matched; last {seen[-1] if seen else None}; output:\n" + "\n".join(self.lines))

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait(timeout=10)
        self.proc.stdout.close()


class TempDir:
    def __enter__(self):
        self.path = tempfile.mkdtemp(prefix="nuvo-llm-test-")
        return self.path

    def __exit__(self, *exc):
        shutil.rmtree(self.path, ignore_errors=True)


def read_events(text):
    """The data of every event of a server-sent event stream, in order."""
    events = []
    for block in text.split("\n\n"):
        if not block.strip():
            continue
        lines = block.split("\n")
        assert all(l.startswith("data: ") for l in lines), f"not a data event: {block!r}"
        events.append("\n".join(l[len("data: "):] for l in lines))
    return events
