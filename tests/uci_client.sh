#!/usr/bin/env bash
# Runs uci_client.cjs: a third-party UCI client library (node-uci), with chess.js as the
# judge of legality, against the engine. The two npm packages are installed once into
# the build tree. Without node, npm or the packages the test is skipped (exit 77) with
# the reason, never passed.
#   tests/uci_client.sh <engine> <directory for the packages>
set -uo pipefail
engine=$1
dir=$2
skip=77
here=$(dirname "$0")
command -v node >/dev/null 2>&1 || { echo "skipped: node is not installed"; exit $skip; }
if [ ! -d "$dir/node_modules/node-uci" ] || [ ! -d "$dir/node_modules/chess.js" ]; then
  command -v npm >/dev/null 2>&1 || { echo "skipped: npm is not installed, so node-uci and chess.js cannot be"; exit $skip; }
  mkdir -p "$dir"
  if ! timeout 240 npm install --prefix "$dir" --no-audit --no-fund --loglevel=error \
       node-uci@1.3.4 chess.js@1.4.0 >"$dir/npm.log" 2>&1; then
    echo "skipped: npm could not install node-uci and chess.js:"
    tail -n 5 "$dir/npm.log"
    exit $skip
  fi
fi
exec node "$here/uci_client.cjs" "$engine" "$dir/node_modules"
