#!/usr/bin/env bash
# Benchmark: filemgr walks an area of files that describe themselves (tagged
# MP3, Ogg, Opus, FLAC and M4A songs, Windows programs with a version resource,
# Debian's fonts, a PDF, an OpenDocument text, a Debian package) and an area of as many GIF headers, each with a configured
# TAGWRITE.EXE; the time per file of the two is set side by side, each the median
# of its rounds. (How few bytes the readers take from a 5 GB file is a test:
# SelfDescribedBounds in tests/tagwrite/self_described_test.cpp.)
#
# Usage: tools/bench_self_described.sh [files] [rounds]   (default 400, 5; build folder: TAGWRIGHT_BUILD)
set -euo pipefail
source "$(dirname "$0")/bench_common.sh"
bin=$(bench_bin_dir)
count=${1:-400}
rounds=${2:-5}
bench_need_programs "$bin" TAGWRITE.EXE filemgr twsetup
bench_need_tools ffmpeg lame oggenc opusenc flac x86_64-w64-mingw32-windres x86_64-w64-mingw32-as x86_64-w64-mingw32-ld cpp \
  ps2pdf zip dpkg-deb

bench_make_work
mkdir "$work/make" "$work/songs" "$work/gifs"
cp "$bin/TAGWRITE.EXE" "$work/TAGWRITE.EXE"
"$bin/twsetup" "$work/TAGWRITE.EXE"

# One file of each kind, made by the real tools.
(
  cd "$work/make"
  ffmpeg -v error -f lavfi -i sine=sample_rate=44100:duration=3 S.WAV
  lame --quiet --id3v2-only --id3v2-utf16 --tt 'Café Noir' --ta 'Zoë' --tl 'Été' --ty 2003 S.WAV A.MP3
  ffmpeg -v error -i S.WAV -c:a libmp3lame -id3v2_version 4 -metadata title=Song -metadata artist=Band B.MP3
  oggenc -Q -t Title -a Artist -l Album -d 1999 S.WAV -o C.OGG
  opusenc --quiet --title Title --artist Artist S.WAV D.OPUS
  flac -s -T TITLE=Title -T ARTIST=Artist S.WAV -o E.FLAC
  ffmpeg -v error -i S.WAV -c:a aac -metadata title=Title -metadata artist=Artist F.M4A
  printf '1 VERSIONINFO\nBEGIN\n BLOCK "StringFileInfo"\n BEGIN\n  BLOCK "040904B0"\n  BEGIN\n   VALUE "ProductName", "Door"\n   VALUE "ProductVersion", "1.0"\n  END\n END\nEND\n' >v.rc
  printf '.text\n.globl start\nstart:\n ret\n' >s.s
  x86_64-w64-mingw32-windres --preprocessor=cpp v.rc -O coff -o v.o
  x86_64-w64-mingw32-as s.s -o s.o
  x86_64-w64-mingw32-ld -e start --subsystem windows s.o v.o -o G.EXE
  cp "$(ls /usr/share/fonts/truetype/*/*.ttf | head -1)" H.TTF
  cp "$(ls /usr/share/fonts/opentype/*/*.otf | head -1)" I.OTF
  printf '%%!PS\n[ /Title (Bench Guide) /Author (Ann) /DOCINFO pdfmark\n/Helvetica findfont 12 scalefont setfont\n72 720 moveto (Page) show showpage\n' >j.ps
  ps2pdf j.ps J.PDF
  mkdir -p odt/META-INF
  printf 'application/vnd.oasis.opendocument.text' >odt/mimetype
  printf '<?xml version="1.0"?><office:document-meta xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0"><office:meta><dc:title>Board rules</dc:title><meta:initial-creator>Ann</meta:initial-creator></office:meta></office:document-meta>' >odt/meta.xml
  (cd odt && zip -q -X -0 ../K.ODT mimetype && zip -q -X -r ../K.ODT meta.xml)
  mkdir -p deb/DEBIAN
  printf 'Package: bench-tool\nVersion: 1.0-1\nArchitecture: all\nMaintainer: Bench <bench@example.org>\nDescription: a tool for the bench\n It is made for the bench.\n' >deb/DEBIAN/control
  dpkg-deb --build -Zxz deb L.DEB
) >/dev/null 2>&1 || { echo "bench: making the files failed" >&2; exit 1; }

made=(A.MP3 B.MP3 C.OGG D.OPUS E.FLAC F.M4A G.EXE H.TTF I.OTF J.PDF K.ODT L.DEB)
for ((i = 0; i < count; i++)); do
  pick=${made[$((i % ${#made[@]}))]}
  cp "$work/make/$pick" "$work/songs/F$(printf %04d "$i").${pick#*.}"
  printf 'GIF89a\200\002\340\001\367\000\000' >"$work/gifs/PIC$(printf %04d "$i").GIF"
done

walk() {  # area
  rm -rf "$work/area" "$work/ra"; cp -r "$work/$1" "$work/area"; mkdir "$work/ra"
  local start=$(bench_now_us)
  "$bin/filemgr" --ra "$work/ra" --tagwrite "$work/TAGWRITE.EXE" "$work/area" >"$work/walk.log"
  echo $(($(bench_now_us) - start))
}
rows=()
for ((round = 0; round < rounds; round++)); do rows+=("$(walk songs) $(walk gifs)"); done
walk songs >/dev/null
grep -a -E '^F00(0[0-9]|1[01])' "$work/area/FILES.BBS" || true
rows=$(printf '%s\n' "${rows[@]}" | awk -v n="$count" '{ print $1 / n / 1e3, $2 / n / 1e3, $1 / $2 }')
printf "rounds of %d files: %d (medians below)\n" "$count" "$rounds"
printf "self-described files: %.2f ms a file\n" "$(bench_median 1 <<<"$rows")"
printf "GIF headers:          %.2f ms a file\n" "$(bench_median 2 <<<"$rows")"
printf "ratio:                %.2f   (goal: at most 1.00, within the noise)\n" "$(bench_median 3 <<<"$rows")"
