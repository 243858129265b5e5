#!/usr/bin/env bash
# Makes the sample voice-over bundles for tests: resources/TestVoices/<lang>/voices, each a zip holding
# bundle.json (one "VoicesHolder" template with its seven clip lists) and clips/<name>.wav spoken by espeak-ng,
# trimmed and resampled with sox to 16-bit mono WAV at 16 kHz. Clip names carry the language ("en-correct-1"),
# and the two languages are spoken at different pitches, so a test can tell which bundle it loaded.
# The bundles are committed; CI never runs this. Needs espeak-ng, sox and zip (in scripts/setup).
set -euo pipefail
cd "$(dirname "$0")/.."
# Repeatable random numbers and no dither, so a re-run gives the same files.
export SOX_OPTS="--no-show-progress -R -D"

TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT

# list name | clip stem | English words | Bulgarian words
CLIPS=(
  "correctAnswerVoices|correct-1|Correct!|Вярно!"
  "correctAnswerVoices|correct-2|Well done!|Браво!"
  "wrongAnswerVoices|wrong-1|Oops!|Грешно."
  "wrongAnswerVoices|wrong-2|Not quite.|Почти."
  "scorredPerfectVoices|perfect-1|Perfect!|Отлично!"
  "scorredOkayVoices|okay-1|Two in a row!|Две поред!"
  "scorredBadlyVoices|badly-1|Keep trying!|Опитай пак!"
  "correctAnswerAfterSeveralWrongVoices|comeback-1|You are back!|Ето така!"
  "startGameVoices|start-1|Let's play!|Да играем!"
)
LISTS=(correctAnswerVoices wrongAnswerVoices scorredPerfectVoices scorredOkayVoices scorredBadlyVoices
       correctAnswerAfterSeveralWrongVoices startGameVoices)

make_bundle() {
  local lang=$1 voice=$2 pitch=$3 column=$4
  local work="$TMP/$lang"
  mkdir -p "$work/clips"
  for entry in "${CLIPS[@]}"; do
    IFS='|' read -r list stem en bg <<<"$entry"
    local words=$en
    [ "$column" = bg ] && words=$bg
    espeak-ng -v "$voice" -p "$pitch" -s 165 -w "$work/raw.wav" "$words"
    # Trim the leading and trailing silence, keep a few milliseconds of air, resample.
    sox "$work/raw.wav" -r 16000 -c 1 -b 16 "$work/clips/$lang-$stem.wav" \
      silence 1 0.01 0.5% reverse silence 1 0.01 0.5% reverse pad 0.03 0.05 norm -3
  done
  rm -f "$work/raw.wav"

  # Manifest: the lists in the fixed order, clips in table order.
  {
    printf '{ "format": "zorvik-bundle", "version": 1,\n  "templates": [\n'
    printf '    { "name": "VoicesHolder", "component": "VoicesHolder",\n      "clipLists": {\n'
    local n=0
    for list in "${LISTS[@]}"; do
      local items=""
      for entry in "${CLIPS[@]}"; do
        IFS='|' read -r l stem _ _ <<<"$entry"
        [ "$l" = "$list" ] || continue
        items+="${items:+, }\"clips/$lang-$stem.wav\""
      done
      n=$((n + 1))
      local sep=","
      [ $n -eq ${#LISTS[@]} ] && sep=""
      printf '        "%s": [%s]%s\n' "$list" "$items" "$sep"
    done
    printf '      } } ] }\n'
  } >"$work/bundle.json"

  # Fixed times and no extra attributes, so a re-run gives the same archive.
  find "$work" -exec touch -d "2026-01-01 00:00:00 UTC" {} +
  mkdir -p "TestVoices/$lang"
  rm -f "TestVoices/$lang/voices"
  (cd "$work" && zip -q -X -D -9 voices.zip bundle.json clips/*.wav)
  # zip insists on a ".zip" name; the game's file is plain "voices".
  mv "$work/voices.zip" "TestVoices/$lang/voices"
  echo "wrote TestVoices/$lang/voices ($(stat -c %s "TestVoices/$lang/voices") bytes)"
}

make_bundle en en 40 en
make_bundle bg bg 75 bg
