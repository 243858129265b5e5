#!/usr/bin/env bash
# Draws the default category pictures resources/DefaultData/Categories/<code>.png: a round coloured character
# with eyes, a smile and the category's symbol on its belly. The file names are the category codes of the
# built-in question bank (make_questions.py), which is how the loader pairs pictures with categories.
# Needs ImageMagick and the DejaVu fonts (both in scripts/setup). Output is committed; CI never runs this.
set -euo pipefail
cd "$(dirname "$0")/.."

# The Debian binary, not any wrapper that may sit earlier on PATH.
CONVERT="${CONVERT:-/usr/bin/convert}"
[ -x "$CONVERT" ] || CONVERT="$(command -v convert)"
FONT="${FONT:-/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf}"
OUT=DefaultData/Categories
SIZE=256
mkdir -p "$OUT"

# code | body colour | darker rim | symbol | ear style
CATEGORIES=(
  "1|#F4A259|#B8722F|?|none"
  "2|#2A9D8F|#1B6B61|⚛|antenna"
  "3|#457B9D|#2C5470|✈|none"
  "4|#8D6E63|#5D4037|✿|ears"
  "5|#6C5CE7|#4434B0|★|antenna"
  "6|#E63946|#A4232E|π|none"
)

for entry in "${CATEGORIES[@]}"; do
  IFS='|' read -r code body rim symbol ears <<<"$entry"
  extra=()
  case "$ears" in
    ears)    extra=(-fill "$body" -stroke "$rim" -strokewidth 6
                    -draw "circle 70,62 70,30" -draw "circle 186,62 186,30") ;;
    antenna) extra=(-stroke "$rim" -strokewidth 6 -draw "line 128,40 128,12"
                    -fill "#FFD166" -draw "circle 128,12 128,2") ;;
  esac
  "$CONVERT" -size ${SIZE}x${SIZE} xc:none \
    "${extra[@]}" \
    -fill "#00000033" -stroke none -draw "ellipse 128,238 78,12 0,360" \
    -fill "$body" -stroke "$rim" -strokewidth 8 -draw "circle 128,136 128,40" \
    -fill "#FFFFFF55" -stroke none -draw "ellipse 96,84 26,14 0,360" \
    -fill "#FFFFFF" -stroke "#1B2A41" -strokewidth 4 \
      -draw "circle 96,112 96,88" -draw "circle 160,112 160,88" \
    -fill "#1B2A41" -stroke none -draw "circle 100,116 100,104" -draw "circle 164,116 164,104" \
    -fill none -stroke "#1B2A41" -strokewidth 6 -draw "arc 104,132 152,160 20,160" \
    -fill "#FFFFFF" -stroke none -draw "circle 128,194 128,164" \
    -font "$FONT" -pointsize 42 -fill "$rim" -gravity center -annotate +0+66 "$symbol" \
    -strip -define png:exclude-chunks=date,time \
    "PNG32:$OUT/$code.png"
  echo "wrote $OUT/$code.png"
done
