#!/usr/bin/env bash
# Regenerates every built-in resource made by a script. The outputs are committed; run this only after
# changing a script, then run the resources_data_test and commit the changed files with the script.
set -euo pipefail
cd "$(dirname "$0")"
python3 make_questions.py
python3 make_uitext.py
bash make_category_sprites.sh
bash make_sounds.sh
bash make_test_voices.sh
bash make_tutorial_video.sh
