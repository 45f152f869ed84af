#!/usr/bin/env bash
# The long soak: Sombrix2's VST3 at 1x and at 8x, then x42 fil4 and LSP Parametric Equalizer x16
# (Debian's LV2s) through the same workload, one after the other, and a table of the results.
#
#   tools/soak/soak_with_peers.sh [--seconds S] [--peer-seconds S] [--instances N] [--seed N] [--no-build]
#
# Defaults: an hour each with 32 instances (--peer-seconds: the peers' runs, the same by default). Builds sombrix2-soak and the VST3 into the release tree
# (RELEASE_DIR, default build-release) unless --no-build; installs the peers when they are missing.
# Each run's whole report goes to $RELEASE_DIR/soak/<run>.txt.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repository="$(cd "$here/../.." && pwd)"
release_dir="${RELEASE_DIR:-$repository/build-release}"

seconds=3600; peer_seconds=""; instances=32; seed=1; build=1
while [[ $# -gt 0 ]]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --peer-seconds) peer_seconds="$2"; shift 2 ;;
    --instances) instances="$2"; shift 2 ;;
    --seed) seed="$2"; shift 2 ;;
    --no-build) build=0; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

"$repository/scripts/install-deps.sh" x42-plugins lsp-plugins-lv2
if [[ $build == 1 ]]; then
  if [[ -f "$release_dir/CMakeCache.txt" ]]; then
    cmake -S "$repository" -B "$release_dir" > /dev/null
  else
    cmake -S "$repository" -B "$release_dir" -DCMAKE_BUILD_TYPE=Release -DSOMBRIX2_BUILD_TESTS=OFF > /dev/null
  fi
  cmake --build "$release_dir" -j"$(nproc)" --target sombrix2-soak Sombrix2_VST3 sombrix2_factory_presets
fi
soak="$release_dir/sombrix2-soak"
bundle="$release_dir/Sombrix2_artefacts/Release/VST3/Sombrix2.vst3"
presets="$release_dir/factory-presets/vst3"
logs="$release_dir/soak"
mkdir -p "$logs"

# Editors need a display: without one, the runs go through xvfb-run.
display=()
[[ -n "${DISPLAY:-}" ]] || display=(xvfb-run -a)

runs=(
  "Sombrix2_1x|$bundle|--oversampling off --presets $presets|$seconds"
  "Sombrix2_8x|$bundle|--oversampling 8x --presets $presets|$seconds"
  # fil4's OpenGL editor crashes inside its own idle callback under Xvfb: its DSP runs without it.
  "x42_fil4|http://gareus.org/oss/lv2/fil4#stereo|--no-editors|${peer_seconds:-$seconds}"
  "LSP_ParaEQ_x16|http://lsp-plug.in/plugins/lv2/para_equalizer_x16_stereo||${peer_seconds:-$seconds}"
)
summaries=()
for run in "${runs[@]}"; do
  IFS='|' read -r label target extra run_seconds <<< "$run"
  echo "== $label: $run_seconds s, $instances instances"
  # shellcheck disable=SC2086 # the extra options are words
  "${display[@]}" "$soak" "$target" --instances "$instances" --seconds "$run_seconds" --seed "$seed" $extra \
    > "$logs/$label.txt" 2>&1 || true
  summary=$(grep '^SUMMARY' "$logs/$label.txt" | tail -1)
  [[ -n "$summary" ]] || summary="SUMMARY FAIL no_report"
  echo "$summary"
  summaries+=("$label $summary")
done

field() { sed -nE "s/.* $1=([^ ]+).*/\1/p" <<< "$2"; }
echo
printf '| %-15s | %-6s | %7s | %9s | %9s | %11s | %6s | %9s | %10s | %8s | %s\n' run result seconds "CPU mean" "CPU 99.9%" "worst block" xruns "RSS start" "RSS growth" actions "failed checks"
printf '|%s|\n' "-----------------|--------|---------|-----------|-----------|-------------|--------|-----------|------------|----------|--------------"
for entry in "${summaries[@]}"; do
  label=${entry%% *}; line=${entry#* }
  result=$(awk '{ print $2 }' <<< "$line")
  printf '| %-15s | %-6s | %7s | %8s%% | %8s%% | %10s%% | %6s | %6s MB | %7s kB | %8s | %s\n' "$label" "$result" "$(field seconds "$line")" \
    "$(field cpu_mean_pct "$line")" "$(field cpu_p999_pct "$line")" "$(field worst_block_pct "$line")" \
    "$(field xruns "$line")" "$(field rss_start_mb "$line")" "$(field rss_growth_kb "$line")" \
    "$(field actions "$line")" "$(field failed "$line")"
done
