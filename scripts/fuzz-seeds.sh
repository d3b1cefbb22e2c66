#!/usr/bin/env bash
# fuzz-seeds.sh BUILD TARGET DIR: writes the seeds of the fuzz target TARGET into the folder DIR
# (made when missing), with the seed programs of the build folder BUILD (fuzz_tagseeds,
# fuzz_bitmaplistseeds, fuzz_dibseeds, fuzz_vsseeds) where the target has one, and ffmpeg. The
# run-*-fuzz.sh scripts begin their corpora with them; the replay tests
# (tests/support/fuzzreplay.sh) play them through the targets once.
set -euo pipefail
build="$1" target="$2" dir="$3"
mkdir -p "$dir"
row() {  # group midino chan key sensitivity range rangelo rangeup miditype
  printf '<ROW><control_group>%s</control_group><control_midino>%s</control_midino><midichan>%s</midichan>' "$1" "$2" "$3"
  printf '<control_key>%s</control_key><sensitivity>%s</sensitivity><range>%s</range>' "$4" "$5" "$6"
  printf '<rangelo>%s</rangelo><rangeup>%s</rangeup><miditype>%s</miditype></ROW>\n' "$7" "$8" "$9"
}
# a 440 Hz tone of DURATION seconds at 8 kHz into FILE, encoded by ffmpeg with ARGS
tone() {  # file duration args...
  local file="$1" duration="$2"
  shift 2
  ffmpeg -nostdin -v error -y -f lavfi -i "sine=frequency=440:sample_rate=8000:duration=$duration" "$@" "$file"
}
case "$target" in
  fuzz_tid3v2 | fuzz_id3v2 | fuzz_id3v1 | fuzz_mpeginfo)
    # tags of every kind written by our own writers, and mp3 files with ID3v2.3 and 2.4 tags
    "$build/library/fuzz/fuzz_tagseeds" "$dir"
    for v in 3 4; do
      tone "$dir/ffmpeg$v.mp3" 0.2 -c:a libmp3lame -b:a 32k -id3v2_version "$v" -metadata title="Título ☂" \
        -metadata artist="Артист" -metadata genre="(17)" -metadata track="2/5" -metadata comment="c"
    done
    ;;
  fuzz_bitmaplist) "$build/snkins/vr/fuzz_bitmaplistseeds" "$dir" ;;
  fuzz_tempoanalyser)
    # byte 0 the channels, bytes 1-4 the rate (8000 Hz: 1000 + 7000), byte 5 the block size,
    # then 16-bit PCM: 5 s of kicks at 120 BPM, mono and stereo
    for channels in 1 2; do
      {
        printf "\\x0${channels}\\x58\\x1b\\x00\\x00\\x10"
        ffmpeg -nostdin -v error -f lavfi -i "aevalsrc='if(lt(mod(t,0.5),0.05),sin(2*PI*60*t),0)':s=8000:d=5" \
          -ac "$channels" -f s16le -
      } > "$dir/kicks$channels"
    done
    ;;
  fuzz_proccpustat) printf 'cpu  1 2 3 4 5 6 7 8 9 10\ncpu0 1 2 3 4\nintr 5\n' > "$dir/seed" ;;
  fuzz_definitionfile)
    # a MIDI definition of every row kind, the options rows, a keyboard map
    {
      echo '<?xml version="1.0" encoding="UTF-8"?><DATAPACKET>'
      row INPUT 60 144 BTNPLAYA 127 0 0 0 ""
      row INPUT 7 176 POTVOLUMENA 127 64 1 127 CtrlI
      row INPUT 301 176 POTCROSSFADER 127 0 0 0 Ctrl
      row INPUT 224 224 POTPITCHA 127 0 255 255 Ctrl
      row INPUT 5 192 BTNLOADA 63 0 0 0 ""
      row OUTPUT 60 144 SPLAYA 127 0 0 0 ""
      row OUTPUT 61 144 "" 1 0 0 0 ""
      echo '</DATAPACKET>'
    } > "$dir/midi.xml"
    {
      echo '<root><x/>'
      row POTJOGAADJUST 0 0 "" 3 0 0 0 ""
      row VALORBENDB 0 0 "" 8 0 0 0 ""
      row DELCHANNEL 0 0 "" 176 0 0 0 ""
      row LEDS 0 0 ON 0 0 0 0 ""
      row MODO 0 0 SINGLE 0 0 0 0 ""
      row CONFIG 0 0 CHARDISPLAY 0 0 0 0 ""
      row DTEXTOA 3 0 B0013C7F9000 0 0 0 0 Double
      row DBPMA 5 0 "" 0 0 0 0 Single
      row POTJOGBNOLIST 0 0 "" 0 0 0 0 ""
      echo '</root>'
    } > "$dir/options.xml"
    {
      echo '<DATAPACKET>'
      row INPUT 32 144 BTNPLAYA 127 0 0 0 ""
      row INPUT 162 144 BTNSHIFTA 127 0 0 0 ""
      row INPUT 300 144 BTNCUEA 127 0 0 0 ""
      echo '</DATAPACKET>'
    } > "$dir/teclado.key"
    ;;
  fuzz_hiddefinition)
    {
      echo '<DATAPACKET>'
      row INPUT 9 144 BTNPLAYA 127 0 0 0 ""
      row INPUT 309 144 BTNPLAYB 63 0 0 0 ""
      row INPUT 3 176 POTJOGA 127 64 1 127 CtrlI
      row INPUT 4 176 POTVOLUMENA 127 60 100 20 Ctrl
      row OUTPUT 305 0 SHEADPHONESB 1 0 0 0 ""
      row OUTPUT 12 0 SPLAYA 1 0 0 0 ""
      row CONFIG 0 0 B0011 0 0 0 0 ""
      row CONFIG 0 0 L01 0 0 0 0 ""
      row CONFIG 0 0 M04051 0 0 0 0 ""
      row CONFIG 0 0 +0506 0 0 0 0 ""
      row CONFIG 0 0 S07 0 0 0 0 ""
      row CONFIG 0 0 X0203 128 64 10 250 ""
      row CONFIG 0 0 CHARDISPLAY 0 0 0 0 ""
      row MODO 0 0 SINGLE 0 0 0 0 ""
      row SPACES 0 0 "" 5 0 0 0 ""
      row NOSCROLL 0 0 "" 1 0 0 0 ""
      row DTEXTOA 1 16 "" 1 0 0 0 ""
      row DBPMA 2 3 "" 0 0 0 0 ""
      row SUMAR 3 0 "" 0 0 0 0 7
      row FIXED 40 9 "" 0 0 0 0 ""
      row FIXEDB 41 0 "" 0 0 0 0 ""
      row CADENAINI 0 0 B001FF 0 0 0 0 ""
      echo '</DATAPACKET>'
    } > "$dir/deck.xml"
    ;;
  fuzz_reportdescriptor)
    # HID 1.11 appendix B: the boot keyboard and mouse; and a controller with report IDs, Push, Pop
    # and a long item
    printf '\x05\x01\x09\x06\xa1\x01\x05\x07\x19\xe0\x29\xe7\x15\x00\x25\x01\x75\x01\x95\x08\x81\x02\x95\x01\x75\x08\x81\x01\x95\x05\x75\x01\x05\x08\x19\x01\x29\x05\x91\x02\x95\x01\x75\x03\x91\x01\x95\x06\x75\x08\x15\x00\x25\x65\x05\x07\x19\x00\x29\x65\x81\x00\xc0' > "$dir/keyboard"
    printf '\x05\x01\x09\x02\xa1\x01\x09\x01\xa1\x00\x05\x09\x19\x01\x29\x03\x15\x00\x25\x01\x95\x03\x75\x01\x81\x02\x95\x01\x75\x05\x81\x01\x05\x01\x09\x30\x09\x31\x15\x81\x25\x7f\x75\x08\x95\x02\x81\x06\xc0\xc0' > "$dir/mouse"
    printf '\x06\x00\xff\x09\x01\xa1\x01\x85\x01\x75\x08\x95\x08\x81\x02\xa4\x85\x02\x95\x14\x81\x02\xb4\x81\x02\x85\x03\x95\x20\x91\x02\xfe\x02\x00\xaa\xbb\xc0' > "$dir/controller"
    ;;
  fuzz_dibload) "$build/engine/dib/fuzz_dibseeds" "$dir" ;;
  fuzz_vspack | fuzz_vsini)
    # the packs and the skin descriptions: the target's half of them
    other="$(mktemp -d)"
    runtime="$(mktemp -d)"
    chmod 700 "$runtime"
    if [ "$target" = fuzz_vspack ]; then
      XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen "$build/snkins/vs/fuzz_vsseeds" "$dir" "$other"
    else
      XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen "$build/snkins/vs/fuzz_vsseeds" "$other" "$dir"
    fi
    rm -rf "$other" "$runtime"
    ;;
  fuzz_sound_decode | fuzz_mpeg_walk)
    # tiny files of every container
    tone "$dir/seed.mp3" 0.15 -c:a libmp3lame -b:a 32k
    tone "$dir/seed.mp2" 0.15 -c:a mp2 -b:a 64k
    tone "$dir/seed.wav" 0.15 -c:a pcm_s16le
    tone "$dir/seed.ogg" 0.15 -c:a libvorbis
    tone "$dir/seed.wma" 0.15 -c:a wmav2 -b:a 32k
    tone "$dir/seed.flac" 0.15 -c:a flac
    tone "$dir/seed.aiff" 0.15 -c:a pcm_s16be
    tone "$dir/seed.aac" 0.15 -c:a aac -b:a 32k -f adts
    tone "$dir/seed.m4a" 0.15 -c:a aac -b:a 32k
    tone "$dir/seed.opus" 0.15 -c:a libopus -b:a 32k
    tone "$dir/seed.mp4" 0.15 -c:a alac
    ;;
  *)
    echo "fuzz-seeds.sh: no seeds for $target" >&2
    exit 2
    ;;
esac
