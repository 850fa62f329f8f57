#!/usr/bin/env bash
# Writes the seed corpora of the fuzz targets anew into fuzz/corpus/, with the archive writer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh" fuzz
rm -rf "$root/fuzz/corpus"
"$root/build/fuzz/fuzz/make_fuzz_corpus" "$root/fuzz/corpus"
du -sh "$root/fuzz/corpus"/*
