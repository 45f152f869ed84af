#!/usr/bin/env bash
# Times Sombrix2's VST3 side by side with the Linux EQs a user would pick instead, through the
# shared plugbench host and its reference workload: 30 Hz high-pass, bells at 100 Hz +6 dB Q 0.7,
# 800 Hz -6 dB Q 1, 3 kHz +3 dB Q 1, a 10 kHz +6 dB shelf; 48 kHz stereo, 512-sample blocks.
#
#   bench/compare_with_peers.sh VST3_BUNDLE [--seconds S] [--reps R] [--peers ID,ID,...]
#
# Installs the peers from Debian when they are missing and builds the plugbench host into
# /tmp/plugbench-build on first use (see ../shared/tools/plugbench/README.md).
set -euo pipefail
bundle="$1"; shift
seconds=60; reps=7; peers="lsp-x16-apo,lsp-x16-rlc,zam-eq2,calf-eq5,eq10q,x42-fil4,baseline,baseline-os8"
while [[ $# -gt 0 ]]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --reps) reps="$2"; shift 2 ;;
    --peers) peers="$2"; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
here="$(cd "$(dirname "$0")" && pwd)"
plugbench_dir="$here/../../shared/tools/plugbench"
plugbench_build=/tmp/plugbench-build
bench="$plugbench_build/plugbench_artefacts/Release/plugbench"

"$here/../scripts/install-deps.sh" x42-plugins lsp-plugins-lv2 calf-plugins zam-plugins eq10q lilv-utils
if [[ ! -x "$bench" ]]; then
  cmake -S "$plugbench_dir" -B "$plugbench_build" -DCMAKE_BUILD_TYPE=Release
  cmake --build "$plugbench_build" -j"$(nproc)"
fi

workload=(--param "lcutswitcH Power=on" --param "LoFreq Cut=30"
          --param "LBandFreq=100" --param "LBandGain=6" --param "LBandQ=0.7"
          --param "MBandFreq=800" --param "MBandGain=-6" --param "MBandQ=1"
          --param "HBandFreq=3000" --param "HBandGain=3" --param "HBandQ=1"
          --param "AirBandFreq=10000" --param "AirBandGain=6" --param "Dry/Wet=100")

# label, then the settings that differ from the workload: drive off, Type A after the EQ, Type B
# before it, each at 1x and 8x.
rows=(
  "Sombrix2_1x|dswitcH Power=off|OverSampling=off"
  "Sombrix2_1x_driveA_post|dswitcH Power=on|driveType Power=off|prePost Power=on|OverSampling=off"
  "Sombrix2_1x_driveB_pre|dswitcH Power=on|driveType Power=on|prePost Power=off|OverSampling=off"
  "Sombrix2_8x_driveA_post|dswitcH Power=on|driveType Power=off|prePost Power=on|OverSampling=8x"
  "Sombrix2_8x_driveB_pre|dswitcH Power=on|driveType Power=on|prePost Power=off|OverSampling=8x"
)
for row in "${rows[@]}"; do
  IFS='|' read -r -a fields <<< "$row"
  settings=()
  for setting in "${fields[@]:1}"; do settings+=(--param "$setting"); done
  "$bench" "$bundle" "${workload[@]}" "${settings[@]}" --label "${fields[0]}" \
    --seconds "$seconds" --reps "$reps" | grep RESULT
done
bash "$plugbench_dir/run_all.sh" --only "$peers" --seconds "$seconds" --reps "$reps" 2>&1 | grep -E "RESULT|^\|" || true
