#!/usr/bin/env bash
# The Debian package, checked without installing it (the tests may run as root on a shared
# machine): it is built from this tree's artefacts, holds every file a user needs, and, unpacked
# into a temporary root, its LV2 bundle loads through lilv and its sombrix2-render renders a file.
#
#   check_package.sh build PACKAGE_DIR BUILD_DEB_ARGUMENTS...
#   check_package.sh contents PACKAGE_DIR VST3_PRESET_DIR
#   check_package.sh lv2 PACKAGE_DIR LILV_RUN
#   check_package.sh render PACKAGE_DIR
#   check_package.sh lintian PACKAGE_DIR
set -euo pipefail
mode="$1"
package_dir="$2"
shift 2
here="$(cd "$(dirname "$0")" && pwd)"
lv2_uri="https://harrowdale.audio/plugins/sombrix2"

failed=0
complain() { echo "FAIL: $*"; failed=1; }

the_package() {
  local packages=("$package_dir"/sombrix2_*.deb)
  [ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] || { echo "expected one package in $package_dir" >&2; exit 1; }
  echo "${packages[0]}"
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
unpack() {
  dpkg-deb -x "$(the_package)" "$scratch/root"
}

case "$mode" in
build)
  rm -rf "$package_dir"
  "$here/../../packaging/build-deb.sh" "$package_dir" "$@"
  package=$(the_package)
  # The file is named after the fields inside it.
  name="$(dpkg-deb -f "$package" Package)_$(dpkg-deb -f "$package" Version)_$(dpkg-deb -f "$package" Architecture).deb"
  [ "$(basename "$package")" = "$name" ] || complain "$(basename "$package") should be $name"
  depends=$(dpkg-deb -f "$package" Depends)
  grep -q -E '(^|, )libc6 \(>= ' <<< "$depends" || complain "Depends lacks a versioned libc6, computed: '$depends'"
  grep -q -E '(^|, )libfreetype6' <<< "$depends" || complain "Depends lacks libfreetype6, which JUCE links: '$depends'"
  ;;

contents)
  preset_dir="$1"
  # Mode, owner and path; the path may hold spaces (the preset names do).
  listing=$(dpkg-deb -c "$(the_package)" | sed -E 's/^([^ ]+) +([^ ]+) +[^ ]+ +[^ ]+ +[^ ]+ +(.*)$/\1 \2 \3/')
  expect() { # mode and path of one item
    grep -q -x -F -e "$1 root/root ./$2" <<< "$listing" || complain "no $2 with mode $1"
  }
  expect -rwxr-xr-x usr/bin/sombrix2
  expect -rwxr-xr-x usr/bin/sombrix2-render
  expect -rw-r--r-- usr/share/man/man1/sombrix2-render.1.gz
  expect -rw-r--r-- usr/share/man/man1/sombrix2.1.gz
  expect -rw-r--r-- usr/share/applications/sombrix2.desktop
  expect -rw-r--r-- usr/share/icons/hicolor/256x256/apps/sombrix2.png
  expect -rw-r--r-- usr/share/doc/sombrix2/copyright
  expect -rw-r--r-- usr/share/doc/sombrix2/changelog.Debian.gz
  expect -rw-r--r-- usr/share/doc/sombrix2/changelog.gz
  expect -rw-r--r-- usr/lib/lv2/Sombrix2.lv2/manifest.ttl
  expect -rw-r--r-- usr/lib/lv2/Sombrix2.lv2/libSombrix2.so
  expect -rw-r--r-- usr/lib/vst3/Sombrix2.vst3/Contents/x86_64-linux/Sombrix2.so
  for preset in "$preset_dir"/*.vstpreset; do
    [ -e "$preset" ] || continue
    expect -rw-r--r-- "usr/share/vst3/presets/Harrowdale/Sombrix2/$(basename "$preset")"
  done
  # Nothing outside the places this package writes to, other than the folders leading to them.
  outside=$(awk '{ print $3 }' <<< "$listing" | awk '
    BEGIN { split("./usr/bin/ ./usr/lib/lv2/Sombrix2.lv2/ ./usr/lib/vst3/Sombrix2.vst3/ ./usr/share/man/man1/ ./usr/share/applications/ ./usr/share/icons/hicolor/256x256/apps/ ./usr/share/doc/sombrix2/ ./usr/share/vst3/presets/Harrowdale/Sombrix2/", places, " ") }
    { for (i in places) if (index($0, places[i]) == 1 || index(places[i], $0) == 1) next; print }')
  [ -z "$outside" ] || complain "files outside the package's places: $outside"

  unpack
  root="$scratch/root"
  grep -q '^\.SH EXIT STATUS' <(zcat "$root/usr/share/man/man1/sombrix2-render.1.gz") || complain "the manual page is not the tool's"
  grep -q -x 'Exec=sombrix2' "$root/usr/share/applications/sombrix2.desktop" || complain "the desktop entry does not start sombrix2"
  [ "$(file -b --mime-type "$root/usr/share/icons/hicolor/256x256/apps/sombrix2.png")" = image/png ] &&
    file -b "$root/usr/share/icons/hicolor/256x256/apps/sombrix2.png" | grep -q '256 x 256' ||
    complain "the icon is not a 256 x 256 PNG"
  # A machine-readable copyright that carries the embedded font's licence.
  copyright="$root/usr/share/doc/sombrix2/copyright"
  head -1 "$copyright" | grep -q -x 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    complain "copyright is not in the machine-readable format"
  grep -q 'SIL OPEN FONT LICENSE Version 1.1' "$copyright" || complain "copyright lacks the font's licence text"
  grep -q -F "sombrix2 ($(dpkg-deb -f "$(the_package)" Version))" <(zcat "$root/usr/share/doc/sombrix2/changelog.Debian.gz" | sed -n 1p) ||
    complain "changelog's version is not the package's"
  # Stripped, as binaries in a package should be.
  for binary in "$root/usr/bin/sombrix2" "$root/usr/bin/sombrix2-render" "$root/usr/lib/lv2/Sombrix2.lv2/libSombrix2.so"; do
    file -b "$binary" | grep -q ', stripped' || complain "$binary is not stripped"
  done
  ;;

lv2)
  unpack
  lv2="$scratch/root/usr/lib/lv2"
  # Only the unpacked bundle is on the path: no other copy on the machine can answer for it.
  info=$(LV2_PATH="$lv2" lv2info "$lv2_uri" 2>&1) || complain "lv2info does not find $lv2_uri in the package: $info"
  grep -q "Binary: *file://$lv2/Sombrix2.lv2/libSombrix2.so" <<< "$info" || complain "lv2info names another binary: $info"
  # Our lilv host loads the module, instantiates the plug-in and runs it over a sine.
  # The plug-in makes its preset folder on first use: keep it in the scratch home.
  run=$(HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" LV2_PATH="$lv2" "$1" "$lv2_uri" 2>&1) || complain "lilv cannot run the packaged plug-in: $run"
  grep -q -x "module: file://$lv2/Sombrix2.lv2/libSombrix2.so" <<< "$run" || complain "lilv ran another module: $run"
  ;;

render)
  unpack
  render="$scratch/root/usr/bin/sombrix2-render"
  sox -q -n -r 44100 -c 2 -b 16 "$scratch/in.wav" synth 1 pinknoise gain -18
  # The tool writes its preset folder on first use: keep it in the scratch home.
  HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" "$render" --set knob5=6 --compensate-latency \
    "$scratch/in.wav" "$scratch/out.wav" > "$scratch/render.log" 2>&1 || complain "sombrix2-render failed: $(cat "$scratch/render.log")"
  [ "$(soxi -s "$scratch/out.wav" 2>/dev/null)" = 44100 ] || complain "the output does not hold the input's 44100 frames"
  [ "$(soxi -r "$scratch/out.wav" 2>/dev/null)" = 44100 ] || complain "the output is not at the input's rate"
  # A 6 dB lift of the low band leaves a rendered file that is not the input.
  difference=$(sox -q -m -v 1 "$scratch/in.wav" -v -1 "$scratch/out.wav" -n stat 2>&1 | awk '/Maximum amplitude/ { print $3 }')
  awk -v d="${difference:-0}" 'BEGIN { exit !(d > 0.001) }' || complain "the output equals the input (difference $difference)"
  # FLAC through the system's libFLAC, which the package must depend on.
  HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" "$render" "$scratch/in.wav" "$scratch/out.flac" \
    > "$scratch/render.log" 2>&1 || complain "sombrix2-render cannot write FLAC: $(cat "$scratch/render.log")"
  [ "$(soxi -t "$scratch/out.flac" 2>/dev/null)" = flac ] || complain "out.flac is not a FLAC file"
  grep -q -E '(^|, )libflac' <<< "$(dpkg-deb -f "$(the_package)" Depends)" || complain "Depends lacks libFLAC"
  ;;

lintian)
  # Errors fail; the warnings that remain are explained in the README.
  lintian --fail-on error --tag-display-limit 0 "$(the_package)" || complain "lintian reports errors"
  ;;

*)
  echo "unknown mode $mode" >&2
  exit 2
  ;;
esac
exit $failed
