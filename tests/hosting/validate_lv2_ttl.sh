#!/usr/bin/env bash
# Validates the LV2 bundle's Turtle against the LV2 schemas of lv2-dev with sord_validate.
# The bundle must parse, and the only findings allowed are these, all from JUCE's own TTL
# writer and harmless to hosts:
#   - doap:maintainer / doap:release on the plug-in: the schemas only infer doap:Project for them;
#   - the UI's optionalFeature / extensionData objects not typed in the schemas;
#   - JUCE's state property "<uri>:StateString", which the factory presets carry and which JUCE
#     defines nowhere.
set -euo pipefail
bundle="$1"

for ttl in "$bundle"/*.ttl; do
  sordi "$ttl" > /dev/null || { echo "does not parse: $ttl"; exit 1; }
done

# The schemas are lv2-dev's own files: other LV2 bundles installed on the machine have findings
# of their own that are none of ours.
mapfile -t schemas < <(dpkg -L lv2-dev | grep '\.ttl$')
report=$(sord_validate "${schemas[@]}" "$bundle"/*.ttl 2>&1 || true)
unexpected=$(printf '%s\n' "$report" | awk '
  /^error:|^warning:/ { if (entry != "") print entry; entry = $0; next }
  /^Found / { next }
  { entry = entry " " $0 }
  END { if (entry != "") print entry }' | grep -v -E \
  -e 'Subject not in domain <http://usefulinc.com/ns/doap#Project> +[^ ]+ +http://usefulinc.com/ns/doap#(maintainer|release)' \
  -e 'Object not in range <http://lv2plug.in/ns/lv2core#(Feature|ExtensionData)> +[^ ]+:UI ' \
  -e '(Use of undefined property|has no label) +[^ ]+ +[^ ]+:StateString ' || true)

if [ -n "$unexpected" ]; then
  echo "LV2 Turtle findings:"
  printf '%s\n' "$unexpected"
  exit 1
fi
echo "LV2 Turtle of $bundle is valid (known JUCE writer findings only)"
