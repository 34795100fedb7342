#!/bin/sh
# Builds the web page into build-web/site/ (or the directory given): the
# program compiled with Emscripten (tallybrook.js, tallybrook.wasm) and the
# page's own files. Installs what is missing first. Serve the folder from any
# static web host, or try it with scripts/serve-web.sh.
set -e
cd "$(dirname "$0")/.."
root=$(pwd)
out="${1:-build-web}"
./scripts/setup.sh --web
# Debian's Emscripten runs its JavaScript tools with Debian's node modules.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs:/usr/lib/nodejs"

# The stroked font is converted by a small tool of the host.
mkdir -p "$out/host"
font_tool="$out/host/hershey_to_cpp"
if [ ! -x "$font_tool" ] || [ tools/hershey_to_cpp.cpp -nt "$font_tool" ]; then
  c++ -std=c++20 -O1 -o "$font_tool" tools/hershey_to_cpp.cpp
fi
mkdir -p "$out/generated"
"$font_tool" /usr/share/hershey-fonts/rowmant.jhf "$out/generated/triplex_font.cpp.new"
if cmp -s "$out/generated/triplex_font.cpp.new" "$out/generated/triplex_font.cpp"; then
  rm "$out/generated/triplex_font.cpp.new"
else
  mv "$out/generated/triplex_font.cpp.new" "$out/generated/triplex_font.cpp"
fi

# The text screen's fonts, from the console fonts.
psf_tool="$out/host/psf_to_cpp"
if [ ! -x "$psf_tool" ] || [ tools/psf_to_cpp.cpp -nt "$psf_tool" ]; then
  c++ -std=c++20 -O1 -o "$psf_tool" tools/psf_to_cpp.cpp -lz
fi
text_fonts=""
for height in 16 14 8; do
  font="$out/generated/text_font_8x$height.cpp"
  if [ ! -f "$font" ] || [ "$psf_tool" -nt "$font" ]; then
    "$psf_tool" "$font" "text_font_8x$height" /usr/share/consolefonts/Uni2-VGA$height.psf.gz \
      /usr/share/consolefonts/FullGreek-VGA$height.psf.gz
  fi
  text_fonts="$text_fonts;$root/$font"
done

emcmake cmake -S web -B "$out/cmake" -DCMAKE_BUILD_TYPE=Release \
  -DTRIPLEX_CPP="$root/$out/generated/triplex_font.cpp" -DTEXT_FONT_SOURCES="${text_fonts#;}" -DSITE_DIR="$root/$out/site" >/dev/null
cmake --build "$out/cmake" -j "$(nproc)"
echo "The page is in $out/site/"
