#!/usr/bin/env bash
# The game tutorial video: four captioned slides over a sketch of the board race (a pin stepping along the
# blocks), 12 s at 10 fps, 640x360, MPEG-4 part 2 with a soft tone (both built into libavcodec).
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p Videos
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
slide() {  # text, start, end
  printf "drawtext=fontfile=%s:text='%s':fontcolor=0xffd24a:fontsize=28:x=(w-text_w)/2:y=40:enable='between(t,%s,%s)'" \
    "$font" "$1" "$2" "$3"
}
blocks=""
for i in 0 1 2 3 4 5 6 7; do
  blocks+="drawbox=x=$((40 + i * 72)):y=230:w=60:h=60:color=0x2a9d8f:t=fill,"
done
filters="[0:v]${blocks%,}[board];[board][2:v]overlay=x='54+72*floor(t*0.6)':y=180:shortest=1,"
filters+="$(slide 'Roll the die - a six brings your pin out' 0 3),"
filters+="$(slide 'Answer the question to earn your move' 3 6),"
filters+="$(slide 'Ladders lift you - snake heads drop you' 6 9),"
filters+="$(slide 'Land exactly on the last block to finish' 9 12)[v]"
ffmpeg -y -loglevel error -f lavfi -i "color=c=0x1b2a41:s=640x360:r=10:d=12" \
  -f lavfi -i "sine=frequency=330:sample_rate=22050:duration=12" -f lavfi -i "color=c=0xe63946:s=32x32:r=10:d=12" \
  -filter_complex "$filters" -map "[v]" -map 1:a \
  -c:v mpeg4 -q:v 8 -c:a aac -b:a 24k -ac 1 -shortest -movflags +faststart -map_metadata -1 \
  -fflags +bitexact -flags +bitexact Videos/GameTutorial.mp4
