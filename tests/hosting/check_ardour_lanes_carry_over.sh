#!/bin/sh
# check_ardour_lanes_carry_over.sh CHANGELOG SESSION DSP_TTL
#
# Runs the carry-over that CHANGELOG.md gives users for Ardour automation lanes recorded with
# 1.1.0 on a session Ardour saved with 1.1.0, and checks that every lane it names moves to the
# control port of the same parameter in the built bundle, and that no lane is left behind.
set -eu
changelog=$1 session=$2 dsp=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp "$session" "$work/session.ardour"
sed -n '/^```sh$/,/^```$/p' "$changelog" | sed '1d;$d' | sed "s#MySession/MySession.ardour#$work/session.ardour#g" > "$work/carry.sh"
[ -s "$work/carry.sh" ] || { echo "no carry-over command in $changelog"; exit 1; }
sh "$work/carry.sh"
[ -f "$work/session.ardour.1.1.0" ] || { echo "the carry-over kept no copy of the session"; exit 1; }

# The bundle's ports: index and symbol.
awk '/lv2:index/ { index_ = $2 } /lv2:symbol/ { gsub(/"/, "", $2); print index_, $2 }' "$dsp" > "$work/ports"

failures=0
if grep -q 'automation-id="property-https://harrowdale.audio/plugins/sombrix2:' "$work/session.ardour"; then
    echo "lanes left on 1.1.0's properties:"
    grep -o 'automation-id="property-[^"]*"' "$work/session.ardour"
    failures=1
fi

lanes=0
for property in $(grep -o 'automation-id="property-https://harrowdale.audio/plugins/sombrix2:[^"]*"' "$session" |
                  sed 's#.*sombrix2:##; s#"$##'); do
    lanes=$((lanes + 1))
    # 1.1.0 wrote a space of a parameter ID as _20 in its property's URI, the port symbol as _.
    symbol=$(echo "$property" | sed 's/_20/_/g')
    expected=$(awk -v s="$symbol" '$2 == s { print $1 }' "$work/ports")
    # The list's id attribute follows automation-id on the same line: the line of the original
    # lane, by its list id, in the carried session.
    id=$(grep -o "automation-id=\"property-https://harrowdale.audio/plugins/sombrix2:$property\" id=\"[0-9]*\"" "$session" | sed 's/.* id="//; s/"//')
    carried=$(grep -o "automation-id=\"parameter-[0-9]*\" id=\"$id\"" "$work/session.ardour" | sed 's/automation-id="parameter-//; s/".*//')
    if [ -z "$expected" ] || [ "$carried" != "$expected" ]; then
        echo "$property: carried to parameter-${carried:-none}, its port is ${expected:-missing}"
        failures=1
    fi
done

[ "$lanes" -eq 26 ] || { echo "the session names $lanes lanes of 1.1.0's properties, not 26"; failures=1; }
[ "$failures" -eq 0 ] && echo "all $lanes lanes carried to their ports"
exit "$failures"
