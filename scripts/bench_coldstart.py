"""Cold start of the desktop window against WebKitGTK's MiniBrowser on the same client build.

Both are timed from process start to the entry document's load event, on the same clock
(CLOCK_MONOTONIC): the host's test build prints the moment on stdout; MiniBrowser is served
the client over loopback HTTP with a one-line load beacon added to its copy of index.html.
Resident memory is the sum over each program's process tree (WebKit runs helper processes)
two seconds after load. Run under Xvfb.
"""
import http.server
import os
import pathlib
import re
import signal
import statistics
import subprocess
import sys
import threading
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
HOST = ROOT / "build/host-test/nuvo_desktop"
DIST = ROOT / "client/dist"
MINIBROWSER = pathlib.Path("/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser")
RUNS = int(os.environ.get("BENCH_RUNS", "5"))
BEACON = b"<script>addEventListener('load',function(){fetch('/__loaded')})</script>"


def tree_rss_kib(pid):
    children = {}
    for stat in pathlib.Path("/proc").glob("[0-9]*/stat"):
        try:
            fields = stat.read_text().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(stat.parent.name))
        except (OSError, IndexError, ValueError):
            pass
    total, todo = 0, [pid]
    while todo:
        p = todo.pop()
        todo.extend(children.get(p, []))
        try:
            m = re.search(r"VmRSS:\s+(\d+)", pathlib.Path(f"/proc/{p}/status").read_text())
            total += int(m.group(1)) if m else 0
        except OSError:
            pass
    return total


def stop(proc):
    os.killpg(proc.pid, signal.SIGKILL)
    proc.wait()


def run_host():
    t0 = time.monotonic()
    proc = subprocess.Popen([str(HOST)], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            text=True, start_new_session=True)
    loaded = None
    for line in proc.stdout:
        m = re.match(r"\[nuvo-test\] loaded \S+ ([0-9.]+)", line)
        if m:
            loaded = float(m.group(1))
            break
    time.sleep(2)
    rss = tree_rss_kib(proc.pid)
    stop(proc)
    return loaded - t0, rss


class Handler(http.server.SimpleHTTPRequestHandler):
    loaded = threading.Event()
    loaded_at = 0.0

    def __init__(self, *a, **k):
        super().__init__(*a, directory=str(DIST), **k)

    def log_message(self, *a):
        pass

    def do_GET(self):
        if self.path == "/__loaded":
            Handler.loaded_at = time.monotonic()
            Handler.loaded.set()
            self.send_response(204)
            self.end_headers()
            return
        if self.path in ("/", "/index.html"):
            body = (DIST / "index.html").read_bytes().replace(b"</body>", BEACON + b"</body>")
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        super().do_GET()


def run_minibrowser(port):
    Handler.loaded.clear()
    t0 = time.monotonic()
    proc = subprocess.Popen([str(MINIBROWSER), f"http://127.0.0.1:{port}/"], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    if not Handler.loaded.wait(60):
        stop(proc)
        raise RuntimeError("MiniBrowser never loaded the page")
    time.sleep(2)
    rss = tree_rss_kib(proc.pid)
    stop(proc)
    return Handler.loaded_at - t0, rss


def main():
    for needed in (HOST, MINIBROWSER, DIST / "index.html"):
        if not needed.exists():
            sys.exit(f"bench: {needed} is missing (make build host-test)")
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    port = server.server_address[1]
    run_host(), run_minibrowser(port)  # warm the page cache for both
    host, mini = [], []
    for _ in range(RUNS):
        host.append(run_host())
        mini.append(run_minibrowser(port))
    server.shutdown()
    h_t = statistics.median(t for t, _ in host)
    m_t = statistics.median(t for t, _ in mini)
    h_m = statistics.median(r for _, r in host)
    m_m = statistics.median(r for _, r in mini)
    print(f"runs: {RUNS} each, medians")
    print(f"  nuvo_desktop:  load {h_t * 1000:7.1f} ms   resident {h_m / 1024:7.1f} MiB")
    print(f"  MiniBrowser:   load {m_t * 1000:7.1f} ms   resident {m_m / 1024:7.1f} MiB")
    print(f"  cold start ratio nuvo/MiniBrowser: {h_t / m_t:.3f} (aim <= 1.10)")
    print(f"  resident memory ratio nuvo/MiniBrowser: {h_m / m_m:.3f}")


if __name__ == "__main__":
    main()
