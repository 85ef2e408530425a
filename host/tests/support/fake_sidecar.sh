#!/bin/sh
# Stands in for the local model server beside a test copy of the program. With
# FAKE_SIDECAR_DIR set it records its arguments and pid there and announces the model
# only once the test creates "go" (so a page listener is in place); without it, after
# three seconds. FAKE_SIDECAR_MODE=crash makes it die at once.
dir=${FAKE_SIDECAR_DIR:-}
if [ -n "$dir" ]; then
  printf '%s\n' "$@" > "$dir/args.tmp" && mv "$dir/args.tmp" "$dir/args"
  echo $$ > "$dir/pid"
fi
if [ "${FAKE_SIDECAR_MODE:-}" = crash ]; then
  echo "about to crash"
  kill -SEGV $$
fi
printf '  hello from stdout  \n'
printf '\n   \n'
printf 'warming up on stderr\n' >&2
printf 'bad \377 byte\n'
printf '[nuvo-llm] model\n'
if [ -n "$dir" ]; then
  while [ ! -e "$dir/go" ]; do sleep 0.1; done
else
  sleep 3
fi
printf '   [nuvo-llm] model loaded from /models/demo.gguf   \n'
printf '[nuvo-llm] model loaded again\n' >&2
exec sleep 600
