#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are missing, and any
# further packages named as arguments (the peer comparison's EQs, for instance).
# Idempotent and non-interactive; safe to run on every `make`.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  juce-modules-source            # JUCE 7.0.5 and, through its Depends, the X11/ALSA/freetype -dev packages
  libgtest-dev libbenchmark-dev
  xvfb xauth                     # tests that need a display run under xvfb-run
  sordi lv2-dev                  # LV2 Turtle validation
  lilv-utils                     # lv2info: the LV2 presets as hosts list them
  sox                            # demo rendering and listening with numbers
  sndfile-programs               # sndfile-info: the render tool's long WAVs read back by libsndfile
  libflac-dev                    # sombrix2-render reads and writes FLAC
  patch                          # the framework's wrappers, patched in the build tree (patches/)
  groff-base man-db              # the manual page's test formats it as man does
  dpkg-dev lintian file          # the Debian package: built, checked, unpacked (lv2info above)
  liblilv-dev                    # our plain LV2 hosts: the package's LV2 run, the control port and session tests, the UI host
  libx11-dev libxtst-dev         # the LV2 UI host: its own window, the mouse moved with XTest
  xclip                          # the paste's tests: a real owner of the X11 clipboard, large texts sent in increments
  clang-14 libclang-rt-14-dev libfuzzer-14-dev   # the state fuzzer: libFuzzer with AddressSanitizer
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
