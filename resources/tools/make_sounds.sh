#!/usr/bin/env bash
# Makes the game's sound effects and background music in resources/Sounds/ with sox alone (synthesised tones
# and noise; nothing recorded or copied). Effects are 16-bit mono WAV at 22.05 kHz; the two music loops are
# mono Ogg Vorbis. The files are committed; CI never runs this. Needs sox (in scripts/setup).
set -euo pipefail
cd "$(dirname "$0")/.."

OUT=Sounds
RATE=22050
mkdir -p "$OUT"
# Repeatable random numbers and no dither, so a re-run gives the same files.
export SOX_OPTS="--no-show-progress -R -D"
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT

fmt=(-r "$RATE" -c 1 -b 16)

# tone FILE DURATION SYNTH-ARGS... : one mono clip from sox's synth.
tone() {
  local file=$1 dur=$2
  shift 2
  # Synthesised at 44.1 kHz (pluck needs it) with 1 dB of headroom for the resampling.
  sox -r 44100 -n "${fmt[@]}" "$file" synth "$dur" "$@" gain -1
}

# seq OUT PIECES... : pieces one after another.
seq_join() {
  local out=$1
  shift
  sox "$@" "${fmt[@]}" "$out"
}

# --- Dice roll: a rattle of short noise clicks that slow down, then a knock.
parts=()
i=0
for gap in 0.03 0.03 0.04 0.04 0.05 0.06 0.07 0.09; do
  tone "$TMP/click$i.wav" 0.025 brownnoise fade 0 0.025 0.02 gain -4
  tone "$TMP/gap$i.wav" "$gap" sine 0 vol 0
  parts+=("$TMP/click$i.wav" "$TMP/gap$i.wav")
  i=$((i + 1))
done
tone "$TMP/knock.wav" 0.12 sine 180 fade 0 0.12 0.1 gain -6
seq_join "$TMP/dice.wav" "${parts[@]}" "$TMP/knock.wav"
sox "$TMP/dice.wav" "$OUT/dice_roll.wav" norm -3

# --- Pin step: a short wooden tap for each block walked.
tone "$OUT/pin_step.wav" 0.08 sine 520 sine 780 remix - fade 0 0.08 0.07 norm -6

# --- Jump: one quick upward sweep.
tone "$OUT/jump.wav" 0.3 sine 300:900 fade 0 0.3 0.12 norm -4

# --- Ladder climb: a rising arpeggio.
parts=()
for n in C5 E5 G5 C6 E6; do
  tone "$TMP/climb_$n.wav" 0.12 pluck "$n" fade 0 0.12 0.05
  parts+=("$TMP/climb_$n.wav")
done
seq_join "$TMP/climb.wav" "${parts[@]}"
sox "$TMP/climb.wav" "$OUT/ladder_climb.wav" norm -4

# --- Snake drop: a sliding fall with a wobble and a soft landing.
tone "$TMP/slide.wav" 0.7 sine 900:160 tremolo 14 60 fade 0 0.7 0.1
tone "$TMP/land.wav" 0.15 sine 110 fade 0 0.15 0.12
seq_join "$TMP/snake.wav" "$TMP/slide.wav" "$TMP/land.wav"
sox "$TMP/snake.wav" "$OUT/snake_drop.wav" norm -4

# --- Correct answer: two bright rising notes.
tone "$TMP/c1.wav" 0.12 pluck E5 fade 0 0.12 0.04
tone "$TMP/c2.wav" 0.35 pluck A5 fade 0 0.35 0.25
seq_join "$TMP/correct.wav" "$TMP/c1.wav" "$TMP/c2.wav"
sox "$TMP/correct.wav" "$OUT/correct_answer.wav" norm -3

# --- Wrong answer: a low falling buzz.
tone "$OUT/wrong_answer.wav" 0.45 square 220:140 gain -8 lowpass 1200 fade 0 0.45 0.2 norm -6

# --- Category drawn for a question: a shimmering scan.
tone "$OUT/image_scan.wav" 0.6 sine 600:1800 tremolo 20 80 fade 0.05 0.6 0.2 norm -6

# --- Multiplier: three quick high pings.
parts=()
for n in G5 B5 D6; do
  tone "$TMP/m_$n.wav" 0.09 sine "$n" fade 0 0.09 0.06
  parts+=("$TMP/m_$n.wav")
done
seq_join "$TMP/mult.wav" "${parts[@]}"
sox "$TMP/mult.wav" "$OUT/multiplier.wav" norm -4

# --- Buttons: a plain click and the registration submit confirm.
tone "$OUT/button_click.wav" 0.04 sine 1400 fade 0 0.04 0.035 norm -8
tone "$TMP/r1.wav" 0.08 sine C5 fade 0 0.08 0.05
tone "$TMP/r2.wav" 0.18 sine G5 fade 0 0.18 0.14
seq_join "$TMP/reg.wav" "$TMP/r1.wav" "$TMP/r2.wav"
sox "$TMP/reg.wav" "$OUT/registration_button.wav" norm -5

# --- Win: a short fanfare.
parts=()
for nd in C5:0.15 E5:0.15 G5:0.15 C6:0.6; do
  n=${nd%%:*}
  d=${nd##*:}
  tone "$TMP/w_$n.wav" "$d" pluck "$n" pluck "${n/5/4}" remix - fade 0 "$d" 0.08
  parts+=("$TMP/w_$n.wav")
done
seq_join "$TMP/win.wav" "${parts[@]}"
sox "$TMP/win.wav" "$OUT/win.wav" norm -3

# --- Music loops. Each is 16 beats; every note ends inside its beat, so the loop joins without a click.
# music OUT BEAT MELODY BASS
music() {
  local out=$1 beat=$2 melody=$3 bass=$4 k=0
  local mparts=() bparts=()
  for n in $melody; do
    if [ "$n" = "-" ]; then
      tone "$TMP/mm$k.wav" "$beat" sine 0 vol 0
    else
      tone "$TMP/mm$k.wav" "$beat" pluck "$n" fade 0 "$beat" 0.08 gain -9
    fi
    mparts+=("$TMP/mm$k.wav")
    k=$((k + 1))
  done
  for n in $bass; do
    tone "$TMP/bb$k.wav" "$beat" triangle "$n" fade 0.01 "$beat" 0.1 gain -15
    bparts+=("$TMP/bb$k.wav")
    k=$((k + 1))
  done
  seq_join "$TMP/melody.wav" "${mparts[@]}"
  seq_join "$TMP/bass.wav" "${bparts[@]}"
  sox -m "$TMP/melody.wav" "$TMP/bass.wav" "${fmt[@]}" "$TMP/mix.wav" lowpass 2500 norm -6
  sox "$TMP/mix.wav" -C 1 "$out"
}

# Quiz and board music: bright, 120 beats a minute.
music "$OUT/quiz_bg.ogg" 0.5 \
  "C5 E5 G5 E5 F5 A5 C6 A5 G5 E5 C5 E5 D5 G5 B4 -" \
  "C3 C3 C3 C3 F2 F2 F2 F2 C3 C3 A2 A2 G2 G2 G2 G2"

# Bonus music: calmer, 100 beats a minute.
music "$OUT/bonus_bg.ogg" 0.6 \
  "A4 C5 E5 C5 G4 B4 D5 B4 F4 A4 C5 A4 E4 G4 B4 -" \
  "A2 A2 A2 A2 G2 G2 G2 G2 F2 F2 F2 F2 E2 E2 E2 E2"

for f in "$OUT"/*.wav "$OUT"/*.ogg; do
  printf '%-32s %6.2f s %7d bytes\n' "$f" "$(soxi -D "$f")" "$(stat -c %s "$f")"
done
