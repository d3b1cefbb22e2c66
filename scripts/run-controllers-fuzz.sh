#!/usr/bin/env bash
# Runs the controller fuzz targets under ASan+UBSan, each for SECONDS (default 300): the
# definition-file loaders (the MIDI definition loader of both controllers and the keyboard map
# loader), the HID definition rows with an input report decoded through them into the dispatcher,
# and the HID report descriptor parser. Seeded with small files of every row kind, a dictionary of
# their element names and keywords, and the boot keyboard and mouse descriptors. Builds into
# build-fuzz.
# Usage: scripts/run-controllers-fuzz.sh [SECONDS] [TARGET...]
#        TARGET: fuzz_definitionfile fuzz_hiddefinition fuzz_reportdescriptor (default: all three)
set -euo pipefail
cd "$(dirname "$0")/.."
secs="${1:-300}"
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(fuzz_definitionfile fuzz_hiddefinition fuzz_reportdescriptor)
. scripts/fuzz-build.sh "${targets[@]}"
work="$(mktemp -d)"
for t in "${targets[@]}"; do
  scripts/fuzz-seeds.sh build-fuzz "$t" "$work/$t"
done
cat > "$work/dict" <<'DICT'
"<ROW>"
"</ROW>"
"<control_midino>"
"</control_midino>"
"<control_group>"
"</control_group>"
"<midichan>"
"</midichan>"
"<control_key>"
"</control_key>"
"<sensitivity>"
"</sensitivity>"
"<range>"
"<rangelo>"
"<rangeup>"
"<miditype>"
"INPUT"
"OUTPUT"
"DTEXTOA"
"Double"
"Single"
"CtrlI"
"Ctrl"
"MODO"
"SINGLE"
"CARGAA"
"LEDS"
"CONFIG"
"CHARDISPLAY"
"DELCHANNEL"
"VALORBENDA"
"POTJOGAADJUST"
"DBPMA"
"DMSECB"
"144"
"176"
"224"
"248"
"301"
"65535"
"2147483647"
"<![CDATA["
"]]>"
"&#48;"
DICT
cat >> "$work/dict" <<'DICT'
"CONFIG"
"B0011"
"L01"
"M0405"
"+0506"
"S07"
"X0203"
"CARGAB"
"SPACES"
"NOSCROLL"
"DTEXTOB"
"DSELECTORA"
"DPITCHSIGNAMAS"
"DMINATOT"
"SUMAR"
"FIXED"
"FIXEDA"
"FIXTEXTO"
"CADENAINI"
"CADENATEXTO"
"SHEADPHONESB"
"309"
"520"
"521"
DICT
cd "$work"
for t in "${targets[@]}"; do
  case "$t" in
    fuzz_definitionfile) bin="$OLDPWD/build-fuzz/controllers/$t"; opts=(-max_len=16384 -dict=dict) ;;
    fuzz_hiddefinition) bin="$OLDPWD/build-fuzz/controllers/$t"; opts=(-max_len=16384 -dict=dict) ;;
    fuzz_reportdescriptor) bin="$OLDPWD/build-fuzz/platform/hid/$t"; opts=(-max_len=4096) ;;
    *) echo "unknown target $t" >&2; exit 2 ;;
  esac
  echo "== $t"
  "$bin" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "${opts[@]}" "$t"
done
echo "corpus and findings in $work"
