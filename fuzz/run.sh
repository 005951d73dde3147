#!/usr/bin/env bash
# fuzz/run.sh BUILD_DIR SECONDS: runs every fuzz target for SECONDS, seeded from fuzz/seeds/<name>/
# and, where present, the BMP and PNG conformance suites. Fails on the first finding.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$1"; seconds="${2:-30}"
shared="${VORLANE_SHARED_DIR:-$top/../shared}"
status=0
for target in "$build"/fuzz/*_fuzzer; do
  # Executables only: the corpus folders beside them end in _fuzzer too.
  [ -f "$target" ] && [ -x "$target" ] || continue
  name="$(basename "$target")"
  corpus="$build/fuzz/corpus-$name"
  mkdir -p "$corpus"
  seeds=()
  [ -d "$top/fuzz/seeds/$name" ] && seeds+=("$top/fuzz/seeds/$name")
  if [ "$name" = bmp_fuzzer ] && [ -d "$shared/bmpsuite" ]; then
    for d in g q b x; do [ -d "$shared/bmpsuite/$d" ] && seeds+=("$shared/bmpsuite/$d"); done
  fi
  if [ "$name" = png_fuzzer ] && [ -d "$shared/pngsuite/png" ]; then
    seeds+=("$shared/pngsuite/png")
  fi
  echo "-- $name for ${seconds}s"
  if ! "$target" "$corpus" "${seeds[@]}" -max_total_time="$seconds" -rss_limit_mb=4096 \
       -timeout=20 -print_final_stats=1 -artifact_prefix="$build/fuzz/$name-" 2>"$build/fuzz/$name.log"; then
    tail -n 40 "$build/fuzz/$name.log"
    status=1
  else
    grep -E 'stat::number_of_executed_units|Done [0-9]+ runs' "$build/fuzz/$name.log" | tail -n 2
  fi
done
exit $status
