#!/usr/bin/python3
"""Figures of the local model server against llama.cpp's own llama-bench, built from the
same tree, on the same generated model files, in the same run: generation speed, time to
the first token, and the server's resident memory idle and loaded. Prints ratios; checks
nothing."""
import json
import os
import re
import statistics
import subprocess
import sys
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests"))
from support import BUILD, ModelHost, Sidecar, TempDir, make_model  # noqa: E402

RUNS = int(os.environ.get("NUVO_LLM_BENCH_RUNS", "3"))
GENERATE = 64
MODELS = [
    ("tiny (2 layers, embedding 64, f32)", "tiny", []),
    ("larger (8 layers, embedding 512, f16)", "larger", ["--layers", "8", "--embd", "512", "--heads", "8", "--dtype", "f16"]),
]
PROMPT = [
    {"role": "system", "content": "You are a careful assistant for clinicians. Be concise."},
    {"role": "user", "content": "Draft a short checklist for the first session with a new client: consent, "
     "history, current concerns, risk screening, goals, and the plan for the next visit. " * 2},
]


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        return int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))


def stream_once(base):
    """Time to the first content delta, and generation speed after it, over HTTP."""
    body = json.dumps({"model": "nuvo-local", "messages": PROMPT, "max_tokens": GENERATE, "temperature": 0, "stream": True}).encode()
    req = urllib.request.Request(base + "/v1/chat/completions", data=body, headers={"Content-Type": "application/json"})
    start = time.perf_counter()
    first = last = None
    count = 0
    prompt_tokens = 0
    with urllib.request.urlopen(req, timeout=600) as res:
        for raw in res:
            line = raw.decode().strip()
            if not line.startswith("data: ") or line == "data: [DONE]":
                continue
            chunk = json.loads(line[6:])
            if "usage" in chunk:
                prompt_tokens = chunk["usage"]["prompt_tokens"]
            if "content" in chunk["choices"][0]["delta"]:
                now = time.perf_counter()
                first = first or now
                last = now
                count += 1
    assert count == GENERATE, count
    return first - start, (count - 1) / (last - first), prompt_tokens


def llama_bench(model, prompt_tokens, threads):
    """One repetition of llama-bench: prompt speed from an empty context, and generation
    speed after a prompt as long as the server's (attention grows with it), tokens/s. Each
    is the best over llama-bench's ways of waiting for work (busy polling and OpenMP's active
    spinning win on an idle machine and lose badly on a shared one), so the baseline is
    llama.cpp at its best on this machine at this moment."""
    pp = tg = 0.0
    for wait_policy in ("ACTIVE", "PASSIVE"):
        out = subprocess.run([os.path.join(BUILD, "bin", "llama-bench"), "-m", model, "-p", str(prompt_tokens), "-n", str(GENERATE),
                              "-d", f"0,{prompt_tokens}", "-t", str(threads), "--poll", "0,50", "-r", "1", "-o", "json"],
                             check=True, capture_output=True, text=True, env={**os.environ, "OMP_WAIT_POLICY": wait_policy}).stdout
        rows = json.loads(out)
        pp = max([pp] + [r["avg_ts"] for r in rows if r["n_prompt"] > 0 and r["n_gen"] == 0 and r["n_depth"] == 0])
        tg = max([tg] + [r["avg_ts"] for r in rows if r["n_gen"] > 0 and r["n_prompt"] == 0 and r["n_depth"] == prompt_tokens])
    return pp, tg


def main():
    # llama-bench needs the library's common code and tools: built here, never for the tests.
    subprocess.run(["cmake", "--build", BUILD, "--target", "llama-bench", "nuvo-llm-server-test"], check=True, stdout=subprocess.DEVNULL)
    with TempDir() as work:
        host = ModelHost()
        for label, key, shape in MODELS:
            path = os.path.join(work, key + ".gguf")
            data, _ = make_model(path, *shape)
            host.offer(key, data)
        print(f"{'model':40} {'server tok/s':>12} {'llama-bench':>12} {'ratio':>6}   {'server TTFT':>11} {'baseline':>9} {'ratio':>6}")
        for label, key, _ in MODELS:
            model_dir = os.path.join(work, "models-" + key)
            sidecar = Sidecar(model_dir, catalogue_url=host.url + "/catalogue.json")
            threads = int(re.search(r"\((\d+) threads\)", sidecar.wait_line("listening on")).group(1))
            sidecar.wait_status(lambda s: s["models"])
            idle = rss_kib(sidecar.proc.pid)
            sidecar.json("POST", "/nuvo/models/select", {"model_key": key})
            sidecar.wait_status(lambda s: s["ready"], timeout=300, every=0.1)
            prompt_tokens = stream_once(sidecar.base)[2]  # warm-up
            model = os.path.join(model_dir, key + ".gguf")
            # Rounds alternate the two, so a busy machine slows both alike.
            runs, refs = [], []
            for _ in range(RUNS):
                runs.append(stream_once(sidecar.base))
                refs.append(llama_bench(model, prompt_tokens, threads))
            loaded = rss_kib(sidecar.proc.pid)
            sidecar.stop()
            ttft = statistics.median(r[0] for r in runs)
            tg = statistics.median(r[1] for r in runs)
            pp_ref = statistics.median(r[0] for r in refs)
            tg_ref = statistics.median(r[1] for r in refs)
            ttft_ref = prompt_tokens / pp_ref  # the first token is sampled from the prompt's own output
            print(f"{label:40} {tg:12.1f} {tg_ref:12.1f} {tg_ref / tg:5.2f}x   {ttft * 1000:9.1f}ms {ttft_ref * 1000:7.1f}ms {ttft / ttft_ref:5.2f}x")
            print(f"{'':40} prompt {prompt_tokens} tokens, {threads} threads; resident memory idle {idle / 1024:.1f} MiB, "
                  f"loaded {loaded / 1024:.1f} MiB ({loaded / idle:.1f}x idle, model file {os.path.getsize(os.path.join(model_dir, key + '.gguf')) / 1048576:.1f} MiB)")
        host.close()
    print("ratios: llama-bench speed / server speed, and server time to first token / llama-bench's prompt time; 1.00x = equal, lower is better")


if __name__ == "__main__":
    main()
