#!/usr/bin/env bash
# Times Sombrix2's VST3 side by side with the Linux EQs a user would pick instead and with a plain
# JUCE chain, through the project's own headless host (bench/PluginBench.cpp) on one workload:
# 30 Hz high-pass, bells at 100 Hz +6 dB Q 0.7, 800 Hz (1 kHz for the others) -6 dB Q 1, 3 kHz
# +3 dB Q 1, a 10 kHz +6 dB shelf; white noise at -12 dBFS peak, 48 kHz stereo, 512-sample blocks.
#
#   bench/compare_with_peers.sh [VST3_BUNDLE] [--seconds S] [--reps R] [--peers ID,ID,...] [--list-peers]
#
# Without VST3_BUNDLE it times the VST3 of the release tree. Installs the peers from Debian when
# they are missing, builds the host (and the VST3) into the release tree, and ends with a table:
# median ns per stereo frame and the ratio to the fastest peer EQ.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repository="$(cd "$here/.." && pwd)"
release_dir="${RELEASE_DIR:-$repository/build-release}"
bench="$release_dir/bench/sombrix2_plugin_bench"

bundle=""
seconds=60; reps=7; peers="lsp-x16-apo,lsp-x16-rlc,zam-eq2,calf-eq5,eq10q,x42-fil4,baseline,baseline-os8"
list_peers=0
while [[ $# -gt 0 ]]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --reps) reps="$2"; shift 2 ;;
    --peers) peers="$2"; shift 2 ;;
    --list-peers) list_peers=1; shift ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) bundle="$1"; shift ;;
  esac
done

# Each peer: its target, then its settings, one per line ("=NAME=VALUE" a text or plain value,
# "~NAME=X" a normalised value), configured as closely to the workload as the plug-in allows.
# LSP and Calf take gains as linear amplitudes (+6 dB = 1.99526, -6 dB = 0.501187, +3 dB =
# 1.41254). x42 fil4 and ZamEQ2 take a bandwidth rather than Q: the values below are fitted so that
# a band's gain half an octave and an octave from its centre matches the band of that Q.
declare -A peer_target peer_settings peer_note
add_peer() {
  local id="$1" note="$2" target="$3"; shift 3
  peer_target[$id]="$target"
  peer_note[$id]="$note"
  peer_settings[$id]="$(printf '%s\n' "$@")"
}
add_peer host-floor "x42 Stereo Routing in No-OP mode: what JUCE's LV2 hosting and the copy cost" \
  "http://gareus.org/oss/lv2/stereoroute" \
  "=Channel Assignment=No-OP: L->L, R->R (Straight Bypass)"
add_peer x42-fil4 "all five bands; bells by bandwidth 0.643/0.45/0.45 octaves" \
  "http://gareus.org/oss/lv2/fil4#stereo" \
  "=Highpass=1" "=Highpass Frequency=30" "=HighPass Resonance=0.7071" "=Lowshelf=0" \
  "=Section 1=1" "=Frequency 1=100" "=Bandwidth 1=0.643" "=Gain 1=6" \
  "=Section 2=1" "=Frequency 2=1000" "=Bandwidth 2=0.45" "=Gain 2=-6" \
  "=Section 3=1" "=Frequency 3=3000" "=Bandwidth 3=0.45" "=Gain 3=3" \
  "=Section 4=0" "=Highshelf=1" "=Highshelf Frequency=10000" "=Highshelf Gain=6" \
  "=Highshelf Bandwidth=1" "=Lowpass=0"
lsp_bands() {
  local mode="$1" hp_q="$2" hs_q="$3"
  printf '%s\n' "=Equalizer mode=IIR" "=FFT analysis=Off" \
    "=Filter type 0=Hi-pass" "=Filter mode 0=$mode" "=Frequency 0=30" "=Quality factor 0=$hp_q" \
    "=Filter type 1=Bell" "=Filter mode 1=$mode" "=Frequency 1=100" "=Gain 1=1.99526" "=Quality factor 1=0.7" \
    "=Filter type 2=Bell" "=Filter mode 2=$mode" "=Frequency 2=1000" "=Gain 2=0.501187" "=Quality factor 2=1" \
    "=Filter type 3=Bell" "=Filter mode 3=$mode" "=Frequency 3=3000" "=Gain 3=1.41254" "=Quality factor 3=1" \
    "=Filter type 4=Hi-shelf" "=Filter mode 4=$mode" "=Frequency 4=10000" "=Gain 4=1.99526" "=Quality factor 4=$hs_q"
}
mapfile -t settings < <(lsp_bands "RLC (BT)" 0.4 0.5)
add_peer lsp-x16-rlc "LSP's default RLC mode, whose Q scale differs (HP q 0.4, shelf q 0.5 are the nearest)" \
  "http://lsp-plug.in/plugins/lv2/para_equalizer_x16_stereo" "${settings[@]}"
mapfile -t settings < <(lsp_bands "APO (DR)" 0.7071 0.7071)
add_peer lsp-x16-apo "LSP's APO mode: the cookbook filters exactly" \
  "http://lsp-plug.in/plugins/lv2/para_equalizer_x16_stereo" "${settings[@]}"
add_peer calf-eq5 "no high-pass in this plug-in; the low shelf off" \
  "http://calf.sourceforge.net/plugins/Equalizer5Band" \
  "=Analyzer Active=0" "~LS Active=0" \
  "=F1 Active=ON" "=Freq 1=100" "=Level 1=1.99526" "=Q 1=0.7" \
  "=F2 Active=ON" "=Freq 2=1000" "=Level 2=0.501187" "=Q 2=1" \
  "=F3 Active=ON" "=Freq 3=3000" "=Level 3=1.41254" "=Q 3=1" \
  "=HS Active=ON" "=Freq H=10000" "=Level H=1.99526" "=HS Q=0.7071"
add_peer zam-eq2 "mono only (one instance per channel); two bells and the shelf, its low shelf at 0 dB" \
  "urn:zamaudio:ZamEQ2" \
  "=Boost/Cut 1=6" "=Frequency 1=100" "=Bandwidth 1=3.56" \
  "=Boost/Cut 2=-6" "=Frequency 2=1000" "=Bandwidth 2=3.13" \
  "=Boost/Cut L=0" "=Boost/Cut H=6" "=Frequency H=10000"
add_peer eq10q "five of its ten bands" \
  "http://eq10q.sourceforge.net/eq/eq10qs" \
  "=Filter 1 Type=6" "=Filter 1 Freq=30" "=Filter 1 Q=0.7071" "=Filter 1 Enable=1" \
  "=Filter 2 Type=11" "=Filter 2 Freq=100" "=Filter 2 Gain=6" "=Filter 2 Q=0.7" "=Filter 2 Enable=1" \
  "=Filter 3 Type=11" "=Filter 3 Freq=1000" "=Filter 3 Gain=-6" "=Filter 3 Q=1" "=Filter 3 Enable=1" \
  "=Filter 4 Type=11" "=Filter 4 Freq=3000" "=Filter 4 Gain=3" "=Filter 4 Q=1" "=Filter 4 Enable=1" \
  "=Filter 5 Type=10" "=Filter 5 Freq=10000" "=Filter 5 Gain=6" "=Filter 5 Q=0.7071" "=Filter 5 Enable=1"
add_peer baseline "plain JUCE chain: juce::dsp IIR filters in float, stage by stage, designed every block" \
  baseline
add_peer baseline-os8 "the same inside juce::dsp::Oversampling 8x (polyphase IIR) with an arctangent drive" \
  baseline-os8

if [[ $list_peers == 1 ]]; then
  for id in "${!peer_target[@]}"; do printf '%-12s %s\n' "$id" "${peer_note[$id]}"; done | sort
  exit 0
fi

"$repository/scripts/install-deps.sh" x42-plugins lsp-plugins-lv2 calf-plugins zam-plugins eq10q
# A new tree is a release tree without tests; an existing one (RELEASE_DIR=build, say) keeps its
# options and only gains the benchmarks.
if [[ -f "$release_dir/CMakeCache.txt" ]]; then
  cmake -S "$repository" -B "$release_dir" -DSOMBRIX2_BUILD_BENCHMARKS=ON > /dev/null
else
  cmake -S "$repository" -B "$release_dir" -DCMAKE_BUILD_TYPE=Release -DSOMBRIX2_BUILD_TESTS=OFF \
    -DSOMBRIX2_BUILD_BENCHMARKS=ON > /dev/null
fi
targets=(sombrix2_plugin_bench)
if [[ -z "$bundle" ]]; then
  bundle="$release_dir/Sombrix2_artefacts/Release/VST3/Sombrix2.vst3"
  targets+=(Sombrix2_VST3)
fi
cmake --build "$release_dir" -j"$(nproc)" --target "${targets[@]}"

# Sombrix2's settings: the workload, then what differs per row: drive off, Type A after the EQ,
# Type B before it, each at 1x and 8x.
workload=("=lcutswitcH Power=on" "=LoFreq Cut=30"
          "=LBandFreq=100" "=LBandGain=6" "=LBandQ=0.7"
          "=MBandFreq=800" "=MBandGain=-6" "=MBandQ=1"
          "=HBandFreq=3000" "=HBandGain=3" "=HBandQ=1"
          "=AirBandFreq=10000" "=AirBandGain=6" "=Dry/Wet=100")
rows=(
  "Sombrix2_1x|=dswitcH Power=off|=OverSampling=off"
  "Sombrix2_1x_driveA_post|=dswitcH Power=on|=driveType Power=off|=prePost Power=on|=OverSampling=off"
  "Sombrix2_1x_driveB_pre|=dswitcH Power=on|=driveType Power=on|=prePost Power=off|=OverSampling=off"
  "Sombrix2_8x_driveA_post|=dswitcH Power=on|=driveType Power=off|=prePost Power=on|=OverSampling=8x"
  "Sombrix2_8x_driveB_pre|=dswitcH Power=on|=driveType Power=on|=prePost Power=off|=OverSampling=8x"
)

# One timed run: its RESULT line goes to the screen and into the table.
table=()
time_row() {
  local label="$1" kind="$2" target="$3"; shift 3
  local arguments=() setting output result
  for setting in "$@"; do
    case "$setting" in
      =*) arguments+=(--param "${setting:1}") ;;
      ~*) arguments+=(--norm "${setting:1}") ;;
    esac
  done
  if ! output=$("$bench" "$target" "${arguments[@]}" --label "$label" --seconds "$seconds" --reps "$reps" 2>&1); then
    echo "$label: FAILED"; tail -3 <<< "$output"; return 0
  fi
  result=$(grep '^RESULT' <<< "$output")
  echo "$result"
  table+=("$kind $(grep '^summary' <<< "$output" | sed -E 's/.*median ([0-9.]+) ns\/frame \(min ([0-9.]+), max ([0-9.]+)\), latency (-?[0-9]+)/\1 \2-\3 \4/') $label")
}

for row in "${rows[@]}"; do
  IFS='|' read -r -a fields <<< "$row"
  time_row "${fields[0]}" ours "$bundle" "${workload[@]}" "${fields[@]:1}"
done
IFS=',' read -r -a chosen <<< "$peers"
for id in "${chosen[@]}"; do
  [[ -n "${peer_target[$id]:-}" ]] || { echo "unknown peer $id (see --list-peers)" >&2; exit 2; }
  mapfile -t settings <<< "${peer_settings[$id]}"
  [[ -n "${settings[0]}" ]] || settings=()
  case "$id" in baseline*|host-floor) kind=reference ;; *) kind=peer ;; esac
  time_row "$id" "$kind" "${peer_target[$id]}" "${settings[@]}"
done

# The ratio is to the fastest of the peer EQs (neither ours nor the references).
fastest=$(printf '%s\n' "${table[@]}" | awk '$1 == "peer" { if (min == "" || $2 < min) min = $2 } END { print min }')
echo
printf '| %-24s | %9s | %-15s | %7s | %-18s |\n' row "ns/frame" "spread ns/frame" latency "x fastest peer EQ"
printf '|%s|\n' "--------------------------|-----------|-----------------|---------|--------------------"
printf '%s\n' "${table[@]}" | while read -r kind median spread latency label; do
  ratio=$([[ -n "$fastest" ]] && awk -v a="$median" -v b="$fastest" 'BEGIN { printf "%.2f", a / b }' || echo "-")
  printf '| %-24s | %9s | %-15s | %7s | %-18s |\n' "$label" "$median" "$spread" "$latency" "$ratio"
done
