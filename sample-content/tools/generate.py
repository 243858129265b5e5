#!/usr/bin/env python3
"""Regenerates sample-content/: campaigns.json, the terms and privacy texts, every picture and video, and the
voice-over bundles. Needs ImageMagick (convert), ffmpeg, espeak-ng, sox, zip and libfribidi (for Arabic text in
pictures). The output is committed; run this only after changing the data files.

    python3 sample-content/tools/generate.py            # everything
    python3 sample-content/tools/generate.py --no-media # campaigns.json and texts only
"""

import argparse
import ctypes
import ctypes.util
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # keep the folder free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from sample_questions import BRIGHTWATER, CATEGORIES, CATEGORY_IDS, GLIMMERKIN, HARBOR, LANTERN  # noqa: E402
from sample_texts import (CAMPAIGN_TITLES, PRIVACY, TERMS, TEXT_TIPS, UI_TEXTS, VOICE_PITCH,  # noqa: E402
                          VOICE_SECONDS, VOICE_WORDS)

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MEDIA = os.path.join(ROOT, "media")
BASE = "{{base}}"
FONT = "DejaVu-Sans-Bold"
# Fixed time stamp for archive entries, so a rerun gives the same bundle bytes.
STAMP = "202601010000"

CAMPAIGNS = [
    {"slug": "harbor-works", "id": 11, "model": "B2B", "games": ["Sablewick"], "langs": ["en", "ar"],
     "voiceChat": False, "voices": True, "questions": HARBOR,
     "categories": ["Ships", "Weather", "Numbers", "Tools", "Maps", "Colours"], "colour": "#1f5f8b"},
    {"slug": "glimmerkin-quest", "id": 7, "model": "B2C", "games": ["Sablewick", "Quillmere"],
     "langs": ["en", "ar", "ro"], "voiceChat": True, "voices": True, "questions": GLIMMERKIN,
     "categories": ["Science", "History", "Geography", "Sports", "Arts", "Nature"], "colour": "#5b2a86", "tips": True},
    {"slug": "lantern-trail", "id": 12, "model": "B2C", "games": ["Quillmere"], "langs": ["en"],
     "voiceChat": False, "voices": False, "questions": LANTERN, "categories": ["Stars", "Roads"],
     "colour": "#8a5a14"},
    {"slug": "brightwater", "id": 9, "model": "B2C", "games": ["Sablewick"], "langs": ["ar", "en", "bg"],
     "voiceChat": False, "voices": True, "questions": BRIGHTWATER,
     "categories": ["Space", "Food", "Animals", "Music", "Inventions", "Oceans"], "colour": "#0f6e6e"},
]

CATEGORY_COLOURS = ["#e4572e", "#f3a712", "#29335c", "#669bbc", "#a8c686", "#b5179e"]


def run(*cmd):
    subprocess.run(cmd, check=True)


# --- text -----------------------------------------------------------------------------------------------------

_fribidi = None


def visual(text):
    """Arabic text in display order with joined letter forms, for drawing with a plain font renderer."""
    global _fribidi
    if not any("\u0600" <= c <= "\u06ff" for c in text):
        return text
    if _fribidi is None:
        _fribidi = ctypes.CDLL(ctypes.util.find_library("fribidi") or "libfribidi.so.0")
    n = len(text)
    src = (ctypes.c_uint32 * n)(*[ord(c) for c in text])
    dst = (ctypes.c_uint32 * (n + 1))()
    base = ctypes.c_uint32(0x40)  # neutral paragraph: direction from the text
    _fribidi.fribidi_log2vis(src, n, ctypes.byref(base), dst, None, None, None)
    return "".join(chr(dst[i]) for i in range(n))


def split_explanation(text):
    """The text without its "(!* ... *!)" part, as the game shows it."""
    start = text.find("(!*")
    return text[:start].strip() if start >= 0 and text.find("*!)", start) > 0 else text


# --- campaigns.json ---------------------------------------------------------------------------------------------

def link(path):
    return f"{BASE}/media/{path}"


def text_in(value, lang):
    return value if isinstance(value, str) else value[lang]


def campaign_record(c):
    slug, langs = c["slug"], c["langs"]
    titles = CAMPAIGN_TITLES[slug]
    translations = []
    for lang in langs:
        name, description = titles[lang]
        translations.append({
            "language": lang, "name": name, "description": description,
            "logo": link(f"{slug}/{lang}/logo.png"),
            "backgroundImage": link(f"{slug}/common/background.jpg"),
            "splashScreenImage": link(f"{slug}/{lang}/splash.png"),
            "tutorBonusGameImage": link(f"{slug}/common/tutorial.png"),
            "backgroundVideo": link(f"{slug}/common/backgroundVideo.mp4"),
            "serverTutorialVideo": "", "clientTutorialVideo": ""})
    characters = []
    for code, cat in enumerate(c["categories"], start=1):
        characters.append({
            "name": cat, "code": str(code), "image": link(f"{slug}/characters/{code}.png"),
            "translations": [{"language": lang, "name": CATEGORIES[cat][lang], "description": ""} for lang in langs]})
    tips = [{"text": "tip", "translations": [{"language": lang, "text": t[lang]} for lang in langs]}
            for t in TEXT_TIPS[slug]]
    video_tips, image_tips = [], []
    if c.get("tips"):
        video_tips = [{"name": "boardTour", "translations": [
            {"language": lang, "video": link(f"{slug}/common/backgroundVideo.mp4")} for lang in langs]}]
        image_tips = [{"name": "boardMap", "translations": [
            {"language": lang, "image": link(f"{slug}/common/tutorial.png")} for lang in langs]}]
    ui = [{"identifier": "gameNameTxt",
           "translations": [{"language": lang, "text": titles[lang][0]} for lang in langs]}]
    for identifier, texts in UI_TEXTS.items():
        ui.append({"identifier": identifier, "translations": [{"language": lang, "text": texts[lang]} for lang in langs]})
    questions = []
    for q in c["questions"]:
        cat = q["cat"]
        image, video = q["image"], q["video"]
        trans = []
        for lang in langs:
            img = None
            if isinstance(image, dict):
                img = link(f"{slug}/questions/{image[lang]}")
            elif image:
                img = link(f"{slug}/questions/{image}")
            trans.append({"language": lang, "text": q["text"][lang], "image": img,
                          "video": link(f"{slug}/questions/{video}") if video else None})
        answers = []
        for i, a in enumerate(q["answers"]):
            answers.append({"answer": split_explanation(text_in(a, "en")), "isCorrect": i == q["correct"],
                            "translations": [{"language": lang, "answer": text_in(a, lang)} for lang in langs]})
        questions.append({
            "id": q["id"], "question": split_explanation(q["text"]["en"]), "translations": trans,
            "category": {"id": CATEGORY_IDS[cat], "name": cat,
                         "translations": [{"language": lang, "name": CATEGORIES[cat][lang]} for lang in langs]},
            "answers": answers})
    return {
        "id": c["id"], "name": titles["en"][0], "adsActive": False,
        "voicesBundleLink": f"{BASE}/media/voices/" if c["voices"] else "",
        "isVoiceChatAvailable": c["voiceChat"], "distributionModel": c["model"], "compatibleGames": c["games"],
        "translations": translations, "characters": characters, "textTips": tips, "videoTips": video_tips,
        "imageTips": image_tips, "userInterfaceTexts": ui, "questions": questions}


def write_texts():
    doc = {"campaigns": [campaign_record(c) for c in CAMPAIGNS]}
    with open(os.path.join(ROOT, "campaigns.json"), "w", encoding="utf-8", newline="\n") as f:
        json.dump(doc, f, ensure_ascii=False, indent=2)
        f.write("\n")
    for folder, texts in (("termsandConditions", TERMS), ("privacypolicy", PRIVACY)):
        os.makedirs(os.path.join(ROOT, folder), exist_ok=True)
        for lang, text in texts.items():
            with open(os.path.join(ROOT, folder, f"{lang}.txt"), "w", encoding="utf-8", newline="\n") as f:
                f.write(text)


# --- pictures ---------------------------------------------------------------------------------------------------

PNG_OPTS = ["-strip", "-define", "png:exclude-chunks=date,time", "-define", "png:compression-level=9"]


def png(path, *args):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    run("convert", *args, *PNG_OPTS, path)


def text_width(text, pointsize):
    out = subprocess.run(["convert", "-font", FONT, "-pointsize", str(pointsize), f"label:{text}", "-format", "%w",
                          "info:"], check=True, capture_output=True, text=True).stdout
    return int(out.strip())


def fitting_pointsize(text, pointsize, width):
    """The largest size up to `pointsize` at which `text` fits in `width` pixels."""
    while pointsize > 8 and text_width(text, pointsize) > width:
        pointsize -= 1
    return pointsize


def titled(path, size, colour, title, pointsize):
    # A long title (another language's words are often longer) shrinks to keep a margin on both sides.
    width = int(size.split("x")[0])
    shown = visual(title)
    pointsize = fitting_pointsize(shown, pointsize, width - width // 8)
    png(path, "-size", size, f"xc:{colour}", "-fill", "#ffffff22", "-draw", "circle 60,60 60,150",
        "-font", FONT, "-pointsize", str(pointsize), "-fill", "white", "-gravity", "center",
        "-annotate", "+0+0", shown)


SHAPES = [
    "polygon 128,48 147,104 206,104 158,138 176,194 128,160 80,194 98,138 50,104 109,104",  # star
    "polygon 128,56 200,184 56,184",  # triangle
    "rectangle 72,72 184,184",  # square
    "polygon 128,52 204,128 128,204 52,128",  # diamond
    "circle 128,128 128,72",  # disc
    "polygon 128,56 190,92 190,164 128,200 66,164 66,92",  # hexagon
]


def character(path, index):
    png(path, "-size", "256x256", "xc:none", "-fill", CATEGORY_COLOURS[index % 6], "-draw", "circle 128,128 128,8",
        "-fill", "white", "-draw", SHAPES[index % 6])


def question_pictures(slug):
    q = os.path.join(MEDIA, slug, "questions")
    if slug == "glimmerkin-quest":
        png(f"{q}/1001.png", "-size", "256x256", "xc:#0b1026", "-fill", "#c1440e", "-draw", "circle 128,128 128,40",
            "-fill", "#8e2f08", "-draw", "circle 100,100 100,118", "-draw", "circle 160,150 160,162",
            "-draw", "circle 120,175 120,183")
        png(f"{q}/1006.png", "-size", "256x256", "xc:white", "-fill", "#f3a712", "-stroke", "#29335c",
            "-strokewidth", "6", "-draw", SHAPES[5])
        os.makedirs(q, exist_ok=True)
        run("convert", "-size", "400x200", "gradient:#9ed8f0-#1d5fa8", "-fill", "none", "-stroke", "white",
            "-strokewidth", "5", "-draw", "bezier 0,120 50,90 100,150 150,120", "-draw",
            "bezier 150,120 200,90 250,150 300,120", "-draw", "bezier 300,120 350,90 400,150 450,120",
            "-strip", "-quality", "80", f"{q}/1021.jpg")
        for lang, country in (("en", "France"), ("ar", "فرنسا"), ("ro", "Franța")):
            png(f"{q}/1028-{lang}.png", "-size", "320x160", "xc:#fdf6e3", "-font", FONT, "-pointsize", "48",
                "-fill", "#29335c", "-gravity", "center", "-annotate", "+0+0", visual(country))
        png(f"{q}/1031.png", "-size", "320x200", "xc:#3a8d3a", "-fill", "none", "-stroke", "white", "-strokewidth", "4",
            "-draw", "rectangle 10,10 310,190", "-draw", "line 160,10 160,190", "-draw", "circle 160,100 160,130",
            "-draw", "rectangle 10,60 50,140", "-draw", "rectangle 270,60 310,140")
        png(f"{q}/1042.png", "-size", "320x160", "xc:white", "-fill", "#1d4ed8", "-draw", "circle 70,80 70,20",
            "-fill", "#facc15", "-draw", "circle 250,80 250,20", "-fill", "#333333", "-draw",
            "rectangle 136,74 184,86", "-draw", "rectangle 154,56 166,104")
        keys = ["-size", "336x160", "xc:white", "-fill", "white", "-stroke", "black", "-strokewidth", "2"]
        for i in range(7):
            keys += ["-draw", f"rectangle {8 + i * 46},8 {52 + i * 46},152"]
        keys += ["-fill", "black"]
        for i in (0, 1, 3, 4, 5):
            keys += ["-draw", f"rectangle {40 + i * 46},8 {66 + i * 46},100"]
        png(f"{q}/1044.png", *keys)
        spider = ["-size", "256x256", "xc:#f5f5dc", "-stroke", "black", "-strokewidth", "5"]
        for dy in (-30, -10, 10, 30):
            spider += ["-draw", f"line 128,128 40,{128 + dy * 2}", "-draw", f"line 128,128 216,{128 + dy * 2}"]
        spider += ["-fill", "black", "-draw", "circle 128,128 128,98", "-draw", "circle 128,84 128,70"]
        png(f"{q}/1053.png", *spider)
        os.makedirs(q, exist_ok=True)
        run("ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
            "color=c=red:s=160x120:d=2:r=10", "-vf", "drawbox=x=0:y=0:w=160:h=120:color=green:t=fill:enable='gte(t,1)'",
            "-c:v", "libx264", "-pix_fmt", "yuv420p", "-fflags", "+bitexact", "-flags", "+bitexact",
            "-map_metadata", "-1", f"{q}/1046.mp4")
    elif slug == "brightwater":
        with tempfile.TemporaryDirectory() as tmp:
            run("convert", "-size", "256x256", "xc:#d8ca9d", "-fill", "#a0522d", "-draw", "rectangle 0,70 256,95",
                "-draw", "rectangle 0,150 256,170", "-fill", "#b27b4b", "-draw", "rectangle 0,115 256,130",
                "-fill", "#c1440e", "-draw", "ellipse 170,160 22,14 0,360", f"{tmp}/bands.png")
            run("convert", "-size", "256x256", "xc:black", "-fill", "white", "-draw", "circle 128,128 128,28",
                f"{tmp}/mask.png")
            png(f"{q}/2002.png", f"{tmp}/bands.png", f"{tmp}/mask.png", "-alpha", "off", "-compose", "CopyOpacity",
                "-composite", "-background", "#0b1026", "-alpha", "remove")
        png(f"{q}/2004.png", "-size", "320x200", "xc:#0b1026", "-fill", "#e3c16f", "-draw", "circle 160,100 160,45",
            "-fill", "none", "-stroke", "#f5e6b8", "-strokewidth", "8", "-draw", "ellipse 160,100 130,28 0,360")
        png(f"{q}/2015.png", "-size", "256x256", "xc:white", "-fill", "#2e8b57", "-draw", "polygon 128,60 100,10 120,58",
            "-draw", "polygon 128,60 156,10 136,58", "-fill", "#f28c28", "-draw", "polygon 100,60 156,60 128,240")
        staff = ["-size", "320x160", "xc:white", "-stroke", "black", "-strokewidth", "3"]
        for i in range(5):
            staff += ["-draw", f"line 10,{40 + i * 20} 310,{40 + i * 20}"]
        staff += ["-fill", "black", "-draw", "ellipse 200,90 14,10 0,360", "-draw", "line 213,90 213,30"]
        png(f"{q}/2031.png", *staff)
        png(f"{q}/2043.png", "-size", "256x256", "xc:white", "-fill", "#f0e6d2", "-stroke", "#5a4632",
            "-strokewidth", "8", "-draw", "circle 128,128 128,20", "-stroke", "none", "-fill", "#d62828",
            "-draw", "polygon 128,40 144,128 112,128", "-fill", "#3d3d3d", "-draw", "polygon 128,216 144,128 112,128")
        png(f"{q}/2051.png", "-size", "256x256", "xc:#0b1026", "-fill", "#1d5fa8", "-draw", "circle 128,128 128,20",
            "-fill", "#4c9a2a", "-draw", "ellipse 95,100 35,45 0,360", "-draw", "ellipse 170,165 28,22 0,360")


def campaign_media(c):
    slug, colour = c["slug"], c["colour"]
    base = os.path.join(MEDIA, slug)
    for lang in c["langs"]:
        title = CAMPAIGN_TITLES[slug][lang][0]
        titled(f"{base}/{lang}/logo.png", "256x128", colour, title, 24)
        titled(f"{base}/{lang}/splash.png", "540x960", colour, title, 44)
    os.makedirs(f"{base}/common", exist_ok=True)
    # Backgrounds are 2:1; the game shows their left half.
    run("convert", "-size", "1024x512", f"gradient:{colour}-#10131a", "-fill", "#ffffff18",
        "-draw", "circle 256,256 256,96", "-draw", "circle 800,180 800,120", "-strip", "-quality", "75",
        f"{base}/common/background.jpg")
    board = ["-size", "512x256", "xc:#fdf6e3", "-fill", "none", "-stroke", "#888888", "-strokewidth", "6", "-draw",
             "polyline 48,200 128,120 208,180 288,80 368,150 448,60", "-stroke", "none"]
    for i, (x, y) in enumerate(((48, 200), (128, 120), (208, 180), (288, 80), (368, 150), (448, 60))):
        board += ["-fill", CATEGORY_COLOURS[i], "-draw", f"circle {x},{y} {x},{y - 26}"]
    png(f"{base}/common/tutorial.png", *board)
    run("ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
        f"color=c={colour.replace('#', '0x')}:s=320x160:d=2:r=15", "-vf",
        "drawbox=x='20+t*120':y=60:w=40:h=40:color=0xffd24a:t=fill", "-c:v", "libx264", "-pix_fmt", "yuv420p",
        "-fflags", "+bitexact", "-flags", "+bitexact", "-map_metadata", "-1", f"{base}/common/backgroundVideo.mp4")
    for code in range(1, len(c["categories"]) + 1):
        character(f"{base}/characters/{code}.png", code - 1)
    question_pictures(slug)


# --- voice-over bundles -----------------------------------------------------------------------------------------

CLIP_LISTS = {
    "correctAnswerVoices": ["correct-1", "correct-2"],
    "wrongAnswerVoices": ["wrong-1"],
    "scorredPerfectVoices": ["perfect-1"],
    "scorredOkayVoices": ["okay-1"],
    "scorredBadlyVoices": ["badly-1"],
    "correctAnswerAfterSeveralWrongVoices": ["comeback-1"],
    "startGameVoices": ["start-1"],
}


def voice_bundle(lang):
    out_dir = os.path.join(MEDIA, "voices", lang)
    os.makedirs(out_dir, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        os.makedirs(f"{tmp}/clips")
        for name, word in VOICE_WORDS[lang].items():
            raw = f"{tmp}/{name}-raw.wav"
            run("espeak-ng", "-v", lang, "-p", str(VOICE_PITCH[lang]), "-s", "230", "-w", raw, word)
            # Trim the silence and cut to the language's length, 16-bit mono at 22.05 kHz.
            # -R: no random dither, so a rerun gives the same bytes.
            seconds = str(VOICE_SECONDS[lang])
            run("sox", "-R", raw, "-r", "22050", "-c", "1", "-b", "16", f"{tmp}/{name}-trim.wav",
                "silence", "1", "0.01", "1%", "reverse", "silence", "1", "0.01", "1%", "reverse", "pad", "0", seconds)
            run("sox", "-R", f"{tmp}/{name}-trim.wav", f"{tmp}/clips/{name}.wav", "trim", "0", seconds,
                "fade", "0", seconds, "0.05")
        manifest = {"format": "zorvik-bundle", "version": 1, "templates": [
            {"name": "VoicesHolder", "component": "VoicesHolder",
             "clipLists": {k: [f"clips/{n}.wav" for n in v] for k, v in CLIP_LISTS.items()}}]}
        with open(f"{tmp}/bundle.json", "w", encoding="utf-8") as f:
            json.dump(manifest, f, indent=2)
            f.write("\n")
        entries = ["bundle.json"] + sorted(f"clips/{n}" for n in os.listdir(f"{tmp}/clips"))
        for e in entries:
            run("touch", "-t", STAMP, f"{tmp}/{e}")
        target = os.path.join(out_dir, "voices")
        # zip adds ".zip" to a name without one; the bundle file is called "voices".
        subprocess.run(["zip", "-q", "-X", "-9", "voices.zip", *entries], check=True, cwd=tmp)
        shutil.move(f"{tmp}/voices.zip", target)
    size = os.path.getsize(target)
    if size > 150 * 1024:
        raise SystemExit(f"voices/{lang}/voices is {size} bytes, over 150 KiB")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--no-media", action="store_true", help="write campaigns.json and the texts only")
    args = parser.parse_args()
    write_texts()
    if args.no_media:
        return
    for tool in ("convert", "ffmpeg", "espeak-ng", "sox", "zip"):
        if not shutil.which(tool):
            raise SystemExit(f"{tool} is needed (see scripts/setup)")
    for c in CAMPAIGNS:
        campaign_media(c)
    for lang in ("en", "ar", "ro", "bg"):
        voice_bundle(lang)


if __name__ == "__main__":
    main()
