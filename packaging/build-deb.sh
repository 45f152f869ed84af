#!/usr/bin/env bash
# Builds the Debian package sombrix2_<version>_<arch>.deb from built artefacts, with dpkg-deb:
# binaries stripped, files owned by root, Depends computed by dpkg-shlibdeps from the libraries
# the binaries link. Run by the build's sombrix2_deb target, which passes the artefacts of its
# own tree.
#
#   build-deb.sh OUTPUT_DIR SOURCE_DIR PROJECT_VERSION LV2_BUNDLE VST3_BUNDLE STANDALONE \
#                RENDER_TOOL RENDER_MANUAL_PAGE STANDALONE_MANUAL_PAGE ICON VST3_PRESET_DIR
#
# Prints the path of the package it wrote as its last line.
set -euo pipefail
if [ $# -ne 11 ]; then
  sed -n '2,9p' "$0" >&2
  exit 2
fi
output_dir="$1" source_dir="$2" project_version="$3" lv2_bundle="$4" vst3_bundle="$5"
standalone="$6" render_tool="$7" render_page="$8" standalone_page="$9" icon="${10}" vst3_presets="${11}"
packaging="$source_dir/packaging"

# The version is the changelog's, whose upstream part must be the project's, so that the two
# cannot drift apart.
version=$(dpkg-parsechangelog -l "$packaging/changelog" -S Version)
if [ "${version%-*}" != "$project_version" ]; then
  echo "packaging/changelog is at $version, the project at $project_version: add a changelog entry" >&2
  exit 1
fi
architecture=$(dpkg --print-architecture)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root="$work/debian/sombrix2"   # where dpkg-shlibdeps expects a package's files
doc="$root/usr/share/doc/sombrix2"
mkdir -p "$root/usr/lib/lv2" "$root/usr/lib/vst3" "$doc"

cp -r "$lv2_bundle" "$root/usr/lib/lv2/Sombrix2.lv2"
cp -r "$vst3_bundle" "$root/usr/lib/vst3/Sombrix2.vst3"
install -D -m 755 "$standalone" "$root/usr/bin/sombrix2"
install -D -m 755 "$render_tool" "$root/usr/bin/sombrix2-render"
install -D -m 644 "$render_page" "$root/usr/share/man/man1/sombrix2-render.1"
install -D -m 644 "$standalone_page" "$root/usr/share/man/man1/sombrix2.1"
gzip -9n "$root/usr/share/man/man1/sombrix2-render.1" "$root/usr/share/man/man1/sombrix2.1"
install -D -m 644 "$packaging/sombrix2.desktop" "$root/usr/share/applications/sombrix2.desktop"
install -D -m 644 "$icon" "$root/usr/share/icons/hicolor/256x256/apps/sombrix2.png"
presets=("$vst3_presets"/*.vstpreset)
if [ -e "${presets[0]}" ]; then
  install -D -m 644 -t "$root/usr/share/vst3/presets/Harrowdale/Sombrix2" "${presets[@]}"
fi

# copyright: ours, with the font's licence text taken from the licence file shipped beside it.
{
  cat "$packaging/copyright.in"
  echo
  awk 'BEGIN { RS = ""; ORS = "\n" } /^License: OFL-1.1\n/ { print; exit }' "$source_dir/resources/Karmilla-Bold.LICENSE.txt"
} > "$doc/copyright"
grep -q '^License: OFL-1.1$' <(sed -n '/^$/{n;p}' "$doc/copyright") || {
  echo "no OFL-1.1 licence paragraph in resources/Karmilla-Bold.LICENSE.txt" >&2
  exit 1
}
gzip -9n < "$packaging/changelog" > "$doc/changelog.Debian.gz"
gzip -9n < "$source_dir/CHANGELOG.md" > "$doc/changelog.gz"   # what changed, in users' words

# Plug-in modules are loaded, never executed; everything gets the usual modes.
find "$root" -type d -exec chmod 755 {} +
find "$root" -type f -exec chmod 644 {} +
chmod 755 "$root/usr/bin/sombrix2" "$root/usr/bin/sombrix2-render"
mapfile -t binaries < <(find "$root" -type f \( -name '*.so' -o -path '*/usr/bin/*' \) | sort)
strip --strip-unneeded --remove-section=.comment --remove-section=.note "${binaries[@]}"

# Depends: the shared libraries the binaries link. JUCE opens the X11 libraries only at run time,
# with dlopen, by the names the binaries hold: their packages become Recommends, since the
# plug-ins run in hosts that have them already and sombrix2-render needs no display.
mkdir -p "$root/DEBIAN"
cat > "$work/debian/control" << 'EOF'
Source: sombrix2

Package: sombrix2
Architecture: any
EOF
depends=$(cd "$work" && dpkg-shlibdeps -O "${binaries[@]}" | sed -n 's/^shlibs:Depends=//p')
mapfile -t opened < <(strings -a "${binaries[@]}" | grep -E -x 'libX[A-Za-z0-9]*\.so\.[0-9]+' | sort -u)
recommends=()
for soname in "${opened[@]}"; do
  # awk reads the whole list: leaving early would end ldconfig with SIGPIPE, a failure under pipefail.
  path=$(/sbin/ldconfig -p | awk -v name="$soname" '$1 == name && /x86-64/ && path == "" { path = $NF } END { print path }')
  owner=$([ -n "$path" ] && dpkg -S "$(readlink -f "$path")" 2>/dev/null | sed -n '1s/:.*//p') || true
  if [ -z "$owner" ]; then
    echo "no installed package holds $soname, which the binaries open at run time" >&2
    exit 1
  fi
  if ! grep -q -E "(^|, )$owner( |,|$)" <<< "$depends"; then
    recommends+=("$owner")
  fi
done
recommends_line=""
if [ ${#recommends[@]} -gt 0 ]; then
  recommends_line="Recommends: $(printf '%s\n' "${recommends[@]}" | sort -u | paste -sd, | sed 's/,/, /g')"
fi

installed_size=$(du -sk --apparent-size "$root" | cut -f1)
{
  cat << EOF
Package: sombrix2
Version: $version
Architecture: $architecture
Maintainer: Harrowdale <plugins@harrowdale.audio>
Installed-Size: $installed_size
Depends: $depends
EOF
  [ -z "$recommends_line" ] || echo "$recommends_line"
  cat << 'EOF'
Section: sound
Priority: optional
Homepage: https://harrowdale.audio
Description: four-band tube-style equaliser plug-in (LV2, VST3, standalone)
 Sombrix2 is an equaliser styled as a tube equaliser: input gain, 2x, 4x or
 8x oversampling, an arctangent drive before or after the EQ, a low cut,
 three peaking bands, an air shelf, a dry/wet mix and an output gain.
 .
 This package holds the LV2 and VST3 plug-ins with their factory presets for
 the hosts' preset menus, the standalone application, and sombrix2-render,
 which runs the equaliser over audio files from the command line.
EOF
} > "$root/DEBIAN/control"
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) > "$root/DEBIAN/md5sums"
chmod 644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

# One package in the output folder: an older version left there would be picked up with it.
mkdir -p "$output_dir"
rm -f "$output_dir"/sombrix2_*.deb
package="$output_dir/sombrix2_${version}_${architecture}.deb"
dpkg-deb --root-owner-group -Zxz --build "$root" "$package" > /dev/null
echo "$package"
