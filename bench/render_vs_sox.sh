#!/usr/bin/env bash
# Times an album through sombrix2-render beside the same job through sox's own equaliser chain,
# the nearest tool for batch equalising on Linux: ten 4-minute 44.1 kHz 24-bit stereo files
# (pink noise at -18 dBFS), reading and writing included, oversampling off. The settings are the
# same curve on both: 30 Hz high-pass, bells at 100 Hz +6 dB Q 0.7, 800 Hz -6 dB Q 1, 3 kHz +3 dB
# Q 1, a 10 kHz +6 dB shelf.
#
#   bench/render_vs_sox.sh [RENDER_TOOL] [--runs N] [--files N] [--minutes M]
#
# Without RENDER_TOOL it times the release tree's. Prints the median wall time of N runs (5) of
# each way and the ratio to sox, for --jobs 1 and for one job per core, 24-bit dithered output,
# and at 8x.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tool="$here/../build-release/sombrix2-render"
runs=5; files=10; minutes=4
while [[ $# -gt 0 ]]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --files) files="$2"; shift 2 ;;
    --minutes) minutes="$2"; shift 2 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) tool="$1"; shift ;;
  esac
done
[ -x "$tool" ] || { echo "no sombrix2-render at $tool (make build-release)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/album" "$work/sox" "$work/ours"
for i in $(seq -w 1 "$files"); do
  sox -q -n -r 44100 -c 2 -b 24 "$work/album/track$i.wav" synth "$((minutes * 60))" pinknoise gain -18
done

sombrix2_settings=(--set knob12=30 --set "lcutswitcH power=on"
  --set knob1=100 --set knob5=6 --set knob9=0.7 --set knob2=800 --set knob6=-6 --set knob10=1
  --set knob3=3000 --set knob7=3 --set knob11=1 --set knob4=10000 --set knob8=6)

sox_album() {
  for f in "$work"/album/*.wav; do
    sox "$f" "$work/sox/$(basename "$f")" highpass 30 equalizer 100 0.7q 6 equalizer 800 1q -6 \
      equalizer 3000 1q 3 treble 6 10000
  done
}
ours_album() {
  "$tool" "${sombrix2_settings[@]}" --overwrite "$@" "$work"/album/*.wav --output-dir "$work/ours" > /dev/null
}

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
seconds() { local start end; start=$(date +%s.%N); "$@"; end=$(date +%s.%N); awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'; }

time_of() {
  for _ in $(seq "$runs"); do seconds "$@"; done | median
}

sox_time=$(time_of sox_album)
printf '%-34s %8.2f s\n' "sox, one file after another" "$sox_time"
for label_and_options in "--jobs 1|--jobs 1" "all cores|" "--jobs 1, 8x|--jobs 1 --set os=8x" "all cores, 8x|--set os=8x"; do
  label="${label_and_options%%|*}"
  read -r -a options <<< "${label_and_options#*|}"
  ours=$(time_of ours_album "${options[@]}")
  printf '%-34s %8.2f s   %.2f of sox\n' "sombrix2-render, $label" "$ours" "$(awk -v a="$ours" -v b="$sox_time" 'BEGIN { print a / b }')"
done
