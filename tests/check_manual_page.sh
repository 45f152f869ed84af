#!/usr/bin/env bash
# A manual page formats without a single warning, both through groff directly and through man
# as a reader sees it. Given the sombrix2-render binary, the page must also name every option the
# tool's own usage text prints and every parameter ID the tool lists, so that page and tool cannot
# drift apart.
#
#   check_manual_page.sh PAGE [RENDER_TOOL]
set -euo pipefail
page="$1"
tool="${2:-}"

failed=0
complain() { echo "$page: $*"; failed=1; }

warnings=$(groff -t -ww -z -man -Tutf8 "$page" 2>&1)
[ -z "$warnings" ] || complain "groff warns: $warnings"

# man runs tbl from the page's first line and formats at the reader's terminal width.
warnings=$(MANWIDTH=80 MAN_KEEP_STDERR=1 man --warnings -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || complain "man -l warns: $warnings"

[ -n "$tool" ] || exit $failed

# The source with roff's escaped minus signs as the plain hyphens the tool prints.
source=$(sed 's/\\-/-/g' "$page")

usage=$("$tool" --help)
mapfile -t options < <(grep -o -E '(^|[ [])--?[a-z][a-z-]*' <<< "$usage" | sed 's/^[ []//' | sort -u)
[ ${#options[@]} -ge 8 ] || complain "found only ${#options[@]} options in the usage text: ${options[*]}"
for option in "${options[@]}"; do
  grep -q -E -e "(^|[^a-z-])$option([^a-z-]|$)" <<< "$source" || complain "does not describe $option"
done

# --list-params writes the preset folder on first use: keep it out of the real home.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mapfile -t ids < <(HOME="$home" XDG_CONFIG_HOME="$home/.config" "$tool" --list-params |
  sed -E 's/^ *[0-9]+  (.*[^ ]) +".*/\1/')
[ ${#ids[@]} -eq 26 ] || complain "expected 26 parameter IDs from --list-params, got ${#ids[@]}"
for id in "${ids[@]}"; do
  grep -q -F -x -e "$id|" <<< "$(cut -d"|" -f1 <<< "$source" | sed "s/$/|/")" || complain "has no row for parameter $id"
done

exit $failed
