#!/usr/bin/python3
"""The local model server as the desktop client uses it: choosing a model, its download,
verification and loading, chat completions, and its process and origin rules."""
import json
import os
import signal
import socket
import subprocess
import time
import unittest
import urllib.parse

from support import ORIGIN, RELEASE_SERVER, ModelHost, Sidecar, TempDir, make_model, read_events

MODEL = None  # (bytes, sha256) of the generated model, made once


def setUpModule():
    global MODEL, MODEL_DIR
    MODEL_DIR = TempDir()
    path = os.path.join(MODEL_DIR.__enter__(), "tiny.gguf")
    MODEL = make_model(path)


def tearDownModule():
    MODEL_DIR.__exit__(None, None, None)


class ServerTest(unittest.TestCase):
    def setUp(self):
        self.host = ModelHost()
        self.dir = TempDir()
        self.model_dir = os.path.join(self.dir.__enter__(), "models")  # the server creates it
        self.sidecars = []

    def tearDown(self):
        for s in self.sidecars:
            s.stop()
        self.host.close()
        self.dir.__exit__(None, None, None)

    def start(self, **kw):
        kw.setdefault("catalogue_url", self.host.url + "/catalogue.json")
        sidecar = Sidecar(self.model_dir, **kw)
        self.sidecars.append(sidecar)
        return sidecar

    def start_loaded(self):
        self.host.offer("tiny", MODEL[0])
        sidecar = self.start()
        sidecar.wait_status(lambda s: s["models"])
        self.assertEqual(sidecar.json("POST", "/nuvo/models/select", {"model_key": "tiny"})[0], 200)
        sidecar.wait_status(lambda s: s["ready"])
        return sidecar

    def chat(self, sidecar, **body):
        body.setdefault("model", "nuvo-local")
        body.setdefault("messages", [{"role": "system", "content": "Be brief."}, {"role": "user", "content": "Plan the week."}])
        return sidecar.request("POST", "/v1/chat/completions", body)

    def test_choose_download_verify_load_and_remember(self):
        self.host.chunk_delay = 0.01  # slow enough to watch the progress move
        self.host.offer("tiny", MODEL[0], name="Tiny", tagline="For tests", min_ram_gb=2)
        sidecar = self.start()

        first, _ = sidecar.wait_status(lambda s: s["models"])
        self.assertEqual(
            {k: first[k] for k in ("ready", "requires_selection", "reason", "downloading", "selected_model")},
            {"ready": False, "requires_selection": True, "reason": "needs_selection", "downloading": False, "selected_model": ""},
        )
        self.assertEqual(first["models"], [{"key": "tiny", "name": "Tiny", "tagline": "For tests", "size_bytes": len(MODEL[0]), "min_ram_gb": 2}])
        self.assertEqual(sidecar.json("GET", "/health"), (200, {"status": "ok", "model_loaded": False}))
        self.assertEqual(self.chat(sidecar)[0], 503)

        status, chosen = sidecar.json("POST", "/nuvo/models/select", {"model_key": "tiny"})
        self.assertEqual(status, 200)
        self.assertEqual((chosen["selected_model"], chosen["requires_selection"]), ("tiny", False))
        ready, seen = sidecar.wait_status(lambda s: s["ready"])
        self.assertEqual((ready["reason"], ready["progress"], ready["downloading"]), ("ready", 1.0, False))
        partway = [s["progress"] for s in seen if s["downloading"] and 0 < s["progress"] < 1]
        self.assertTrue(partway, "no download progress between 0 and 1 was reported")
        self.assertEqual(partway, sorted(partway))
        self.assertTrue(all(s["reason"] in ("selected", "loading", "ready") for s in seen), [s["reason"] for s in seen])
        sidecar.wait_line("[nuvo-llm] model loaded")
        self.assertEqual(sidecar.json("GET", "/health")[1]["model_loaded"], True)
        self.assertEqual(sorted(os.listdir(self.model_dir)), ["catalogue.json", "selection.json", "tiny.gguf"])

        # After a restart the choice stands and the verified file loads without a download,
        # even with the catalogue gone.
        sidecar.stop()
        downloads = len(self.host.ranges)
        self.host.catalogue = {"models": []}
        again = self.start()
        ready, _ = again.wait_status(lambda s: s["ready"])
        self.assertEqual((ready["selected_model"], len(self.host.ranges)), ("tiny", downloads))
        again.wait_line("[nuvo-llm] model loaded")

    def test_streamed_completion_is_well_formed(self):
        sidecar = self.start_loaded()
        for max_tokens in (1, 12):
            with self.subTest(max_tokens=max_tokens):
                status, headers, text = self.chat(sidecar, stream=True, max_tokens=max_tokens, temperature=0)
                self.assertEqual(status, 200)
                self.assertTrue(headers["Content-Type"].startswith("text/event-stream"))
                events = read_events(text)
                self.assertEqual(events[-1], "[DONE]")
                chunks = [json.loads(e) for e in events[:-1]]  # every event parses
                deltas = [c["choices"][0]["delta"] for c in chunks]
                contents = [d["content"] for d in deltas if "content" in d]
                finishes = [c["choices"][0]["finish_reason"] for c in chunks if c["choices"][0]["finish_reason"]]
                self.assertEqual(len(contents), max_tokens)
                self.assertTrue(all(isinstance(c, str) for c in contents))
                self.assertEqual(finishes, ["length"])
                self.assertEqual(chunks[-1]["usage"]["completion_tokens"], max_tokens)
                self.assertEqual({c["object"] for c in chunks}, {"chat.completion.chunk"})

    def test_plain_completion_json_mode_and_bad_requests(self):
        sidecar = self.start_loaded()
        status, _, text = self.chat(sidecar, max_tokens=8, temperature=0, seed=1)
        self.assertEqual(status, 200)
        answer = json.loads(text)
        self.assertIsInstance(answer["choices"][0]["message"]["content"], str)
        self.assertEqual(answer["choices"][0]["finish_reason"], "length")
        self.assertEqual(answer["usage"]["completion_tokens"], 8)
        self.assertGreater(answer["usage"]["prompt_tokens"], 0)
        # The same request with the same seed answers the same.
        self.assertEqual(json.loads(self.chat(sidecar, max_tokens=8, temperature=0, seed=1)[2])["choices"], answer["choices"])

        # A random model would practically never open with "{" unless the grammar made it.
        for seed in (1, 2, 3):
            status, _, text = self.chat(sidecar, max_tokens=24, temperature=1.0, seed=seed, response_format={"type": "json_object"})
            self.assertEqual(status, 200)
            content = json.loads(text)["choices"][0]["message"]["content"]
            self.assertTrue(content.startswith("{"), content)

        # The simulator's roles are accepted as they come.
        status, _, _ = self.chat(sidecar, max_tokens=2, messages=[{"role": "therapist", "content": "Hi"}, {"role": "client", "content": "Hello"}])
        self.assertEqual(status, 200)

        for body in ([1, 2], {"messages": []}, {"messages": [{"role": "user", "content": "x"}], "max_tokens": 0},
                     {"messages": [{"content": "x"}]}, {"messages": [{"role": "user", "content": "x"}], "response_format": {"type": "yaml"}}):
            with self.subTest(body=body):
                status, _, text = sidecar.request("POST", "/v1/chat/completions", body)
                self.assertEqual(status, 400)
                self.assertTrue(json.loads(text)["error"]["message"])
        self.assertEqual(sidecar.request("POST", "/v1/chat/completions", b"{not json")[0], 400)

    def test_tampered_download_is_deleted_and_never_loaded(self):
        self.host.offer("tiny", MODEL[0], sha256="0" * 64)
        sidecar = self.start()
        sidecar.wait_status(lambda s: s["models"])
        sidecar.json("POST", "/nuvo/models/select", {"model_key": "tiny"})
        failed, seen = sidecar.wait_status(lambda s: s["reason"].startswith("error:"))
        self.assertIn("checksum", failed["reason"])
        self.assertEqual((failed["ready"], failed["downloading"], failed["selected_model"]), (False, False, "tiny"))
        self.assertFalse(any(s["ready"] for s in seen))
        self.assertFalse([f for f in os.listdir(self.model_dir) if "gguf" in f])
        self.assertEqual(sidecar.json("GET", "/health")[1]["model_loaded"], False)
        self.assertEqual(self.chat(sidecar)[0], 503)
        self.assertNotIn("model loaded", "\n".join(sidecar.lines))

    def test_tampered_file_on_disk_is_refused_at_start(self):
        sidecar = self.start_loaded()
        sidecar.stop()
        with open(os.path.join(self.model_dir, "tiny.gguf"), "r+b") as f:
            f.seek(len(MODEL[0]) // 2)
            f.write(b"\xff")
        again = self.start()
        failed, _ = again.wait_status(lambda s: s["reason"].startswith("error:"))
        self.assertIn("checksum", failed["reason"])
        self.assertFalse(os.path.exists(os.path.join(self.model_dir, "tiny.gguf")))
        self.assertEqual(again.json("GET", "/health")[1]["model_loaded"], False)

    def test_interrupted_download_resumes(self):
        self.host.offer("tiny", MODEL[0])
        cases = [
            ("after the connection drops, on retry", "cut", False),
            ("after a restart", "restart", False),
            ("from a server that ignores the range: starts over", "cut", True),
        ]
        for name, how, ignore_range in cases:
            with self.subTest(name):
                self.host.ignore_range = ignore_range
                for f in os.listdir(self.model_dir) if os.path.isdir(self.model_dir) else []:
                    os.remove(os.path.join(self.model_dir, f))
                self.host.ranges.clear()
                sidecar = self.start()
                sidecar.wait_status(lambda s: s["models"])
                if how == "cut":
                    self.host.cut_after = len(MODEL[0]) // 2
                    sidecar.json("POST", "/nuvo/models/select", {"model_key": "tiny"})
                    failed, _ = sidecar.wait_status(lambda s: s["reason"].startswith("error:"))
                    self.assertIn("download failed", failed["reason"])
                    sidecar.json("POST", "/nuvo/models/select", {"model_key": "tiny"})  # "Retry setup"
                else:
                    self.host.chunk_delay = 0.05
                    sidecar.json("POST", "/nuvo/models/select", {"model_key": "tiny"})
                    sidecar.wait_status(lambda s: s["progress"] > 0.2)
                    sidecar.stop()
                    self.host.chunk_delay = 0
                    sidecar = self.start()
                sidecar.wait_status(lambda s: s["ready"])
                self.assertEqual(len(self.host.ranges), 2, self.host.ranges)
                self.assertEqual(self.host.ranges[0], "")
                resumed_at = int(self.host.ranges[1].removeprefix("bytes=").rstrip("-"))
                self.assertTrue(0 < resumed_at < len(MODEL[0]), self.host.ranges)
                sidecar.stop()

    def test_selection_errors(self):
        self.host.offer("tiny", MODEL[0])
        sidecar = self.start()
        sidecar.wait_status(lambda s: s["models"])
        for body, status in (({"model_key": "huge"}, 404), ({}, 400), ({"model_key": 7}, 400)):
            with self.subTest(body=body):
                code, answer = sidecar.json("POST", "/nuvo/models/select", body)
                self.assertEqual(code, status)
                self.assertTrue(answer["detail"])
        self.assertEqual(sidecar.status()["reason"], "needs_selection")

    def test_catalogue_unreachable_still_answers_status(self):
        sidecar = self.start(catalogue_url="http://127.0.0.1:9/catalogue.json")
        status = sidecar.status()
        self.assertEqual((status["models"], status["reason"], status["requires_selection"]), ([], "needs_selection", True))
        code, answer = sidecar.json("POST", "/nuvo/models/select", {"model_key": "tiny"})
        self.assertEqual(code, 503)
        self.assertTrue(answer["detail"])
        # Being offline is normal: the failure is written down once, in the log file, not echoed.
        log = os.path.join(self.model_dir, "nuvo-llm.log")
        deadline = time.monotonic() + 10
        while not os.path.exists(log) and time.monotonic() < deadline:
            time.sleep(0.05)
        with open(log) as f:
            self.assertEqual(sum("catalogue unavailable" in line for line in f), 1)
        self.assertFalse([line for line in sidecar.lines if "catalogue" in line])

    def import_file(self, sidecar, data, name="My Notes Model.gguf"):
        return sidecar.json("POST", "/nuvo/models/import?name=" + urllib.parse.quote(name), data,
                            headers={"Content-Type": "application/octet-stream"})

    def test_a_model_file_from_this_computer_is_checked_kept_loaded_and_remembered(self):
        sidecar = self.start(catalogue_url="http://127.0.0.1:9/catalogue.json")
        code, status = self.import_file(sidecar, MODEL[0])
        self.assertEqual(code, 200, status)
        key = "file-" + MODEL[1][:16]
        self.assertEqual(status["selected_model"], key)
        ready, _ = sidecar.wait_status(lambda s: s["ready"])
        self.assertEqual([(m["key"], m["name"]) for m in ready["models"]], [(key, "My Notes Model")])
        self.assertEqual(self.chat(sidecar)[0], 200)
        self.assertEqual(sorted(f for f in os.listdir(self.model_dir) if "gguf" in f), [key + ".gguf"])
        sidecar.stop()
        again = self.start(catalogue_url="http://127.0.0.1:9/catalogue.json")
        again.wait_status(lambda s: s["ready"] and s["selected_model"] == key)

    def test_a_file_that_is_not_a_model_or_arrives_broken_leaves_nothing(self):
        sidecar = self.start(catalogue_url="http://127.0.0.1:9/catalogue.json")
        for data in (b"PK\x03\x04" + b"\0" * 64, b"GGUF\x09\0\0\0" + b"\0" * 64, b"GGU"):
            code, answer = self.import_file(sidecar, data)
            self.assertEqual((code, answer["detail"]), (400, "This file is not a GGUF model."), data[:8])
        # A transfer cut off half way: the connection closes before the announced size.
        with socket.create_connection(("127.0.0.1", int(sidecar.base.rsplit(":", 1)[1]))) as conn:
            conn.sendall(b"POST /nuvo/models/import?name=cut.gguf HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                         b"Content-Length: %d\r\n\r\n" % len(MODEL[0]) + MODEL[0][:4096])
            conn.shutdown(socket.SHUT_WR)
            conn.settimeout(20)
            while conn.recv(4096):
                pass
        status = sidecar.wait_status(lambda s: not s["importing"])[0]
        self.assertEqual((status["selected_model"], status["ready"]), ("", False))
        self.assertFalse([f for f in os.listdir(self.model_dir) if "gguf" in f])
        # Other routes still refuse a large body on its announced size, before reading it.
        with socket.create_connection(("127.0.0.1", int(sidecar.base.rsplit(":", 1)[1]))) as conn:
            conn.sendall(b"POST /v1/chat/completions HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: %d\r\n\r\n" % (5 << 20))
            conn.settimeout(20)
            self.assertTrue(conn.recv(4096).startswith(b"HTTP/1.1 413"))

    def test_only_our_origin_and_loopback_names_are_served(self):
        sidecar = self.start()
        cases = [
            ("no origin (a local program)", "GET", {}, 200),
            ("our origin", "GET", {"Origin": ORIGIN}, 200),
            ("another origin", "GET", {"Origin": "https://example.com"}, 403),
            ("a rebound host name", "GET", {"Host": "attacker.example:8765"}, 403),
            ("preflight from our origin", "OPTIONS", {"Origin": ORIGIN, "Access-Control-Request-Method": "POST"}, 204),
            ("preflight from another origin", "OPTIONS", {"Origin": "http://localhost:3000", "Access-Control-Request-Method": "POST"}, 403),
        ]
        for name, method, headers, want in cases:
            with self.subTest(name):
                status, got, _ = sidecar.request(method, "/nuvo/status", headers=headers)
                self.assertEqual(status, want)
                if want != 403 and "Origin" in headers:
                    self.assertEqual(got.get("Access-Control-Allow-Origin"), ORIGIN)
                if method == "OPTIONS" and want == 204:
                    self.assertIn("POST", got["Access-Control-Allow-Methods"])
                    self.assertIn("Content-Type", got["Access-Control-Allow-Headers"])
                if want == 403:
                    self.assertNotIn("Access-Control-Allow-Origin", got)

    def test_exits_when_the_parent_is_gone(self):
        parent = subprocess.Popen(["sleep", "600"])
        sidecar = self.start(parent_pid=parent.pid)
        self.assertIsNone(sidecar.proc.poll())
        parent.kill()
        parent.wait()
        self.assertEqual(sidecar.proc.wait(timeout=10), 0)
        self.assertTrue(any("parent process" in l for l in sidecar.lines))

    def test_release_build_takes_nothing_over_plain_http(self):
        # A catalogue and a choice naming loopback http (as a test build would have left
        # them) are ignored by the release build: no offer, no remembered choice, no fetch.
        os.makedirs(self.model_dir)
        entry = self.host.offer("tiny", MODEL[0])
        with open(os.path.join(self.model_dir, "catalogue.json"), "w") as f:
            json.dump(self.host.catalogue, f)
        with open(os.path.join(self.model_dir, "selection.json"), "w") as f:
            json.dump(entry, f)
        sidecar = self.start(program=RELEASE_SERVER, catalogue_url=None)
        status = sidecar.status()
        self.assertEqual((status["models"], status["requires_selection"], status["reason"]), ([], True, "needs_selection"))
        self.assertEqual(self.host.ranges, [])

    def test_command_line(self):
        base = ["--port", "0", "--origin", ORIGIN, "--model-dir", self.model_dir]
        cases = [
            ("the release build refuses a test catalogue", RELEASE_SERVER, base + ["--catalogue-url", self.host.url + "/catalogue.json"], "unknown option"),
            ("plain http off loopback", None, base + ["--catalogue-url", "http://example.com/catalogue.json"], "catalogue-url"),
            ("a missing origin", None, ["--port", "0", "--model-dir", self.model_dir], "--origin"),
            ("a bad port", None, ["--port", "http", "--origin", ORIGIN, "--model-dir", self.model_dir], "--port"),
        ]
        from support import TEST_SERVER
        for name, program, args, message in cases:
            with self.subTest(name):
                done = subprocess.run([program or TEST_SERVER, *args], capture_output=True, text=True, timeout=20)
                self.assertEqual(done.returncode, 2)
                self.assertIn(message, done.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
