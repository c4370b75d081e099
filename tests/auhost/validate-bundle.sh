#!/bin/sh
# Validates every Turtle file of the plugin's bundle against the installed LV2 specifications.
# Usage: validate-bundle.sh <bundle folder>. Exits 77 (skipped) when the validator is missing.
bundle="$1"
if ! command -v lv2_validate >/dev/null 2>&1 || ! command -v sord_validate >/dev/null 2>&1; then
    echo "lv2_validate or sord_validate is not installed (packages lv2-dev and sordi): skipped"
    exit 77
fi
[ -f "$bundle/manifest.ttl" ] || { echo "no bundle at $bundle"; exit 1; }
# Every file, presets and UI included, in one model: the presets use keys the plugin declares.
log=$(mktemp) || exit 1
trap 'rm -f "$log"' EXIT
find "$bundle" -name '*.ttl' -print0 | xargs -0 lv2_validate > "$log" 2>&1
status=$?
cat "$log"
if [ $status -ne 0 ] || grep -q '^error' "$log"; then
    echo "the bundle does not validate"
    exit 1
fi
echo "the bundle validates"
