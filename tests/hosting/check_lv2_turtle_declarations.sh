#!/usr/bin/env bash
# What the LV2 bundle's Turtle tells hosts, read as triples (so layout and prefixes do not matter):
#   - every UI declares ui:noUserResize in the manifest, where Ardour 7 reads a UI's features: the
#     grip resizes the editor, and the host follows the editor's requests both ways instead of
#     letting the user resize the window and then only ever growing it;
#   - the maintainer's foaf:mbox is the mailto: IRI of the given address, not a name that hosts
#     resolve against the bundle's folder;
#   - every input control port is lv2:connectionOptional: the parameters' ports were added under
#     a URI published without them, and a host that knew the plug-in before may leave them out.
set -euo pipefail
bundle=$(realpath "$1")
email="$2"

triples=$(for ttl in "$bundle"/*.ttl; do sordi "$ttl"; done)
manifest=$(sordi "$bundle/manifest.ttl")

ui_type='<http://www.w3.org/1999/02/22-rdf-syntax-ns#type> <http://lv2plug.in/ns/extensions/ui#X11UI> .'
mapfile -t uis < <(printf '%s\n' "$manifest" | grep -F " $ui_type" | cut -d' ' -f1 | sort -u)
if [ ${#uis[@]} -eq 0 ]; then
  echo "no X11 UI in $bundle"
  exit 1
fi

for ui in "${uis[@]}"; do
  if ! printf '%s\n' "$manifest" | grep -qxF "$ui <http://lv2plug.in/ns/lv2core#optionalFeature> <http://lv2plug.in/ns/extensions/ui#noUserResize> ."; then
    echo "$ui does not declare ui:noUserResize in the manifest"
    exit 1
  fi
done

mboxes=$(printf '%s\n' "$triples" | grep -F ' <http://xmlns.com/foaf/0.1/mbox> ' || true)
if [ "$mboxes" = "" ] || printf '%s\n' "$mboxes" | grep -vqF " <http://xmlns.com/foaf/0.1/mbox> <mailto:$email> ."; then
  echo "foaf:mbox is not <mailto:$email>:"
  printf '%s\n' "$mboxes"
  exit 1
fi
dsp=$(sordi "$bundle/dsp.ttl")
ports_of () { printf '%s\n' "$dsp" | grep -F " $1 ." | cut -d' ' -f1 | sort -u; }
controls=$(comm -12 <(ports_of '<http://www.w3.org/1999/02/22-rdf-syntax-ns#type> <http://lv2plug.in/ns/lv2core#ControlPort>') \
                    <(ports_of '<http://www.w3.org/1999/02/22-rdf-syntax-ns#type> <http://lv2plug.in/ns/lv2core#InputPort>'))
optional=$(ports_of '<http://lv2plug.in/ns/lv2core#portProperty> <http://lv2plug.in/ns/lv2core#connectionOptional>')
required=$(comm -23 <(printf '%s\n' "$controls") <(printf '%s\n' "$optional"))
if [ -z "$controls" ] || [ -n "$required" ]; then
  echo "input control ports not lv2:connectionOptional: $(printf '%s\n' "$required" | wc -w) of $(printf '%s\n' "$controls" | wc -w)"
  exit 1
fi

echo "LV2 Turtle of $bundle declares ui:noUserResize on ${#uis[@]} UI(s) in its manifest and foaf:mbox <mailto:$email>, and its $(printf '%s\n' "$controls" | wc -w) input control ports lv2:connectionOptional"
