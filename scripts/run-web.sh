#!/usr/bin/env bash
# Builds the browser version (installing what is missing) and serves it on
# 127.0.0.1, port 8080 unless --port N is given, printing the address to
# open; Ctrl+C stops the server. See docs/browser.md.
set -euo pipefail
cd "$(dirname "$0")/.."
port=8080
while [[ $# -gt 0 ]]; do
  case "$1" in
    --port)
      [[ $# -ge 2 && "$2" =~ ^[0-9]+$ ]] || { echo "run-web: --port needs a port number" >&2; exit 2; }
      port="$2"
      shift 2
      ;;
    -h | --help)
      echo "usage: scripts/run-web.sh [--port N]"
      exit 0
      ;;
    *)
      echo "run-web: unknown option $1 (usage: scripts/run-web.sh [--port N])" >&2
      exit 2
      ;;
  esac
done
site="$(bash scripts/web/build.sh | tail -n 1)"
exec /usr/bin/python3 scripts/web/serve.py "$site" --port "$port"
