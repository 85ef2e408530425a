#!/usr/bin/python3
"""Writes a small llama-architecture GGUF model with random weights and a tiny
sentencepiece-style vocabulary, for tests and benchmarks that must not fetch a model.

The output is deterministic for a given seed and shape. The end-of-text token's output
row is zero, so greedy decoding practically never stops early and a request for N tokens
yields N tokens.
"""
import argparse
import os
import sys

WORDS = """the a and of to in is you that it he was for on are as with his they at be this
have from or one had by word but not what all were we when your can said there use an each
which she do how their if will up other about out many then them these so some her would make
like him into time has look two more write go see number no way could people my than first
water been call who oil its now find long down day did get come made may part session client
note plan care calm sleep mood goal safe week""".split()
CHARS = list("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,:;!?'\"{}[]()-_/ ")


def vocabulary():
    """Tokens, scores and types: unknown, begin, end, 256 byte tokens, characters, words."""
    import gguf

    T = gguf.TokenType
    tokens = [("<unk>", 0.0, T.UNKNOWN), ("<s>", 0.0, T.CONTROL), ("</s>", 0.0, T.CONTROL)]
    tokens += [(f"<0x{b:02X}>", 0.0, T.BYTE) for b in range(256)]
    seen = set()

    def add(piece):
        if piece not in seen:
            seen.add(piece)
            # Longer pieces score higher, so merging prefers whole words.
            tokens.append((piece, float(len(piece)), T.NORMAL))

    add("\u2581")
    for c in CHARS:
        add(c.replace(" ", "\u2581"))
    for word in WORDS:
        piece = "\u2581" + word
        # Every prefix is a token too, so pair merges can build the word up.
        for end in range(2, len(piece) + 1):
            add(piece[:end])
    return tokens


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("out")
    parser.add_argument("--gguf-py", required=True, help="the gguf-py folder of the llama.cpp tree")
    parser.add_argument("--layers", type=int, default=2)
    parser.add_argument("--embd", type=int, default=64)
    parser.add_argument("--ff", type=int, default=0, help="feed-forward width (default: about 2.7 x embd)")
    parser.add_argument("--heads", type=int, default=4)
    parser.add_argument("--kv-heads", type=int, default=0)
    parser.add_argument("--context", type=int, default=2048)
    parser.add_argument("--dtype", choices=["f32", "f16"], default="f32")
    parser.add_argument("--seed", type=int, default=20)
    args = parser.parse_args()
    # A fresh checkout has no folder for the model yet; the writer would fail opening the file.
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)

    sys.path.insert(0, args.gguf_py)
    import numpy as np
    import gguf

    rng = np.random.default_rng(args.seed)
    vocab = vocabulary()
    n_vocab, n_embd = len(vocab), args.embd
    n_ff = args.ff or (int(n_embd * 8 / 3) + 31) // 32 * 32
    n_head, n_kv = args.heads, args.kv_heads or args.heads
    head_dim = n_embd // n_head
    dtype = np.float16 if args.dtype == "f16" else np.float32

    def weights(*shape, scale=None):
        scale = scale if scale is not None else 1.0 / np.sqrt(shape[-1])
        return (rng.standard_normal(shape) * scale).astype(dtype)

    def norm(n):
        return np.ones(n, dtype=np.float32)  # norms stay f32, as converters write them

    w = gguf.GGUFWriter(args.out, "llama")
    w.add_name("nuvo-test-model")
    w.add_context_length(args.context)
    w.add_embedding_length(n_embd)
    w.add_block_count(args.layers)
    w.add_feed_forward_length(n_ff)
    w.add_head_count(n_head)
    w.add_head_count_kv(n_kv)
    w.add_rope_dimension_count(head_dim)
    w.add_layer_norm_rms_eps(1e-5)
    w.add_file_type(gguf.LlamaFileType.MOSTLY_F16 if args.dtype == "f16" else gguf.LlamaFileType.ALL_F32)
    w.add_tokenizer_model("llama")
    w.add_token_list([t for t, _, _ in vocab])
    w.add_token_scores([s for _, s, _ in vocab])
    w.add_token_types([int(k) for _, _, k in vocab])
    w.add_unk_token_id(0)
    w.add_bos_token_id(1)
    w.add_eos_token_id(2)
    w.add_add_bos_token(True)
    w.add_add_eos_token(False)

    output = weights(n_vocab, n_embd, scale=1.0)
    output[:3] = 0  # unknown, begin and end: never the likeliest token
    w.add_tensor("token_embd.weight", weights(n_vocab, n_embd, scale=1.0))
    w.add_tensor("output_norm.weight", norm(n_embd))
    w.add_tensor("output.weight", output)
    for i in range(args.layers):
        p = f"blk.{i}."
        w.add_tensor(p + "attn_norm.weight", norm(n_embd))
        w.add_tensor(p + "attn_q.weight", weights(n_embd, n_embd))
        w.add_tensor(p + "attn_k.weight", weights(n_kv * head_dim, n_embd))
        w.add_tensor(p + "attn_v.weight", weights(n_kv * head_dim, n_embd))
        w.add_tensor(p + "attn_output.weight", weights(n_embd, n_embd))
        w.add_tensor(p + "ffn_norm.weight", norm(n_embd))
        w.add_tensor(p + "ffn_gate.weight", weights(n_ff, n_embd))
        w.add_tensor(p + "ffn_up.weight", weights(n_ff, n_embd))
        w.add_tensor(p + "ffn_down.weight", weights(n_embd, n_ff))
    w.write_header_to_file()
    w.write_kv_data_to_file()
    w.write_tensors_to_file()
    w.close()
    print(f"{args.out}: {os.path.getsize(args.out)} bytes, {n_vocab} tokens, {args.layers} layers, embedding {n_embd}")


if __name__ == "__main__":
    main()
