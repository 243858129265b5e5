#!/usr/bin/env python3
"""Writes resources/DefaultData/DefaultQuestions.json, the question bank built into the game.

The bank is used until content has been downloaded. Each category has a code 1..n; the default category
pictures are named by that code ("1.png", ...), and the loader matches a picture to the first question whose
typeIndex equals the picture's name, so codes must run 1..n without gaps and the list stays sorted by code.

Run from anywhere: python3 resources/tools/make_questions.py
"""
import json
import os

# (code, category name, questions)
# A question: (text, [correct answer, wrong, wrong, wrong], question explanation or None,
#              {answer text: answer explanation})
# The correct answer is written first here; the generator rotates it to a varying position.
CATEGORIES = [
    (1, "General Knowledge", [
        ("How many days are there in a leap year?", ["366", "365", "364", "367"],
         "A leap year adds 29 February, so it has one day more than the usual 365.", {}),
        ("How many hours are there in one day?", ["24", "12", "36", "48"], None, {}),
        ("Which month has the fewest days?", ["February", "April", "June", "November"],
         "February has 28 days, or 29 in a leap year. April, June and November have 30.", {}),
        ("Which colour do you get by mixing blue and yellow paint?", ["Green", "Purple", "Orange", "Brown"],
         None, {"Purple": "Purple comes from mixing blue and red."}),
        ("How many minutes are there in one hour?", ["60", "100", "30", "90"], None, {}),
        ("Which instrument usually has 88 keys?", ["Piano", "Guitar", "Violin", "Flute"],
         "A standard piano has 52 white keys and 36 black keys.", {}),
        ("What do honeybees make from the nectar of flowers?", ["Honey", "Milk", "Silk", "Butter"], None,
         {"Silk": "Silk is spun by silkworms, not by bees."}),
        ("How many letters are there in the English alphabet?", ["26", "24", "25", "28"], None, {}),
        ("Which fruit is dried to make raisins?", ["Grapes", "Plums", "Cherries", "Apples"], None,
         {"Plums": "Dried plums are called prunes."}),
        ("How many players does one team have on the pitch in a football (soccer) match?",
         ["11", "9", "10", "12"], "Each side fields ten outfield players and one goalkeeper.", {}),
    ]),
    (2, "Science", [
        ("What is the chemical formula of water?", ["H2O", "CO2", "O2", "NaCl"],
         "Each water molecule has two hydrogen atoms and one oxygen atom.", {}),
        ("Which gas do plants take in from the air to make their food?",
         ["Carbon dioxide", "Oxygen", "Nitrogen", "Helium"],
         "Plants use carbon dioxide, water and sunlight to make sugar, and they give off oxygen.", {}),
        ("At what temperature does pure water boil at sea level?", ["100 °C", "50 °C", "90 °C", "120 °C"],
         None, {}),
        ("Which force pulls objects towards the ground?", ["Gravity", "Magnetism", "Friction", "Wind"],
         None, {"Friction": "Friction slows moving things down; it does not pull them to the ground."}),
        ("How many bones are there in the body of an adult human?", ["206", "106", "186", "306"],
         "Babies are born with around 300 bones; many of them fuse together as they grow.", {}),
        ("Which organ pumps blood around the body?", ["Heart", "Lungs", "Liver", "Stomach"], None, {}),
        ("What is the hardest natural material?", ["Diamond", "Gold", "Iron", "Quartz"],
         "Diamond is pure carbon with its atoms locked in a very strong pattern.", {}),
        ("What is the chemical symbol for gold?", ["Au", "Ag", "Go", "Gd"], None,
         {"Ag": "Ag is the symbol for silver."}),
        ("Which part of a plant usually takes in water from the soil?", ["Roots", "Leaves", "Petals", "Seeds"],
         None, {}),
        ("Which particle of an atom has a negative charge?", ["Electron", "Proton", "Neutron", "Nucleus"],
         None, {"Proton": "Protons carry a positive charge."}),
    ]),
    (3, "Geography", [
        ("What is the capital city of France?", ["Paris", "Lyon", "Marseille", "Nice"], None, {}),
        ("Which is the largest ocean on Earth?", ["Pacific Ocean", "Atlantic Ocean", "Indian Ocean",
                                                 "Arctic Ocean"],
         "The Pacific covers about a third of the surface of the Earth.", {}),
        ("What is the capital city of Japan?", ["Tokyo", "Kyoto", "Osaka", "Seoul"], None,
         {"Seoul": "Seoul is the capital of South Korea."}),
        ("Which is the largest continent by area?", ["Asia", "Africa", "Europe", "North America"], None, {}),
        ("In which mountain range is Mount Everest?", ["Himalayas", "Alps", "Andes", "Rocky Mountains"],
         "Mount Everest stands on the border between Nepal and China.", {}),
        ("Which country has the largest land area?", ["Russia", "Canada", "China", "Brazil"], None, {}),
        ("What is the capital city of Australia?", ["Canberra", "Sydney", "Melbourne", "Perth"],
         "Canberra was built as the capital, partly as a compromise between Sydney and Melbourne.",
         {"Sydney": "Sydney is the largest city of Australia, but not its capital."}),
        ("Which is the largest hot desert in the world?", ["Sahara", "Gobi", "Kalahari", "Atacama"],
         "The Sahara covers much of northern Africa.", {}),
        ("Through which city does the River Thames flow?", ["London", "Paris", "Dublin", "Edinburgh"],
         None, {}),
        ("Which country is shaped like a boot?", ["Italy", "Spain", "Greece", "Portugal"], None, {}),
    ]),
    (4, "Animals", [
        ("How many legs does a spider have?", ["8", "6", "10", "4"],
         "Spiders are arachnids and have eight legs; insects have six.", {}),
        ("Which is the largest animal living today?", ["Blue whale", "African elephant", "Giraffe",
                                                        "Whale shark"],
         None, {"Whale shark": "The whale shark is the largest fish, but the blue whale is far bigger."}),
        ("Which of these birds cannot fly?", ["Penguin", "Eagle", "Swallow", "Pigeon"],
         "Penguins use their wings as flippers to swim.", {}),
        ("What is a baby kangaroo called?", ["Joey", "Kit", "Calf", "Cub"], None, {}),
        ("Which is the fastest land animal?", ["Cheetah", "Lion", "Horse", "Greyhound"],
         "A cheetah can run at about 100 km/h over short distances.", {}),
        ("How many hearts does an octopus have?", ["3", "1", "2", "8"],
         "Two hearts pump blood through the gills and one pumps it around the body.", {}),
        ("Caterpillars grow up to become which of these?", ["Butterflies", "Beetles", "Bees", "Spiders"],
         None, {}),
        ("Which of these mammals can truly fly?", ["Bat", "Flying squirrel", "Sugar glider", "Lemur"],
         None, {"Flying squirrel": "Flying squirrels only glide from tree to tree.",
                "Sugar glider": "Sugar gliders glide; they cannot fly."}),
        ("Which is the tallest animal?", ["Giraffe", "Elephant", "Camel", "Ostrich"], None, {}),
        ("Frogs belong to which group of animals?", ["Amphibians", "Reptiles", "Mammals", "Fish"],
         "Amphibians usually begin life in water and can live on land as adults.", {}),
    ]),
    (5, "Space", [
        ("Which planet is closest to the Sun?", ["Mercury", "Venus", "Mars", "Earth"], None, {}),
        ("Which planet is known as the Red Planet?", ["Mars", "Jupiter", "Venus", "Saturn"],
         "Iron oxide, a kind of rust, in its dust makes Mars look red.", {}),
        ("Which is the largest planet in our Solar System?", ["Jupiter", "Saturn", "Neptune", "Earth"],
         None, {}),
        ("How many planets are there in our Solar System?", ["8", "7", "9", "10"],
         "Pluto was reclassified as a dwarf planet in 2006.", {}),
        ("What is the name of the galaxy we live in?", ["Milky Way", "Andromeda", "Sombrero", "Whirlpool"],
         None, {"Andromeda": "Andromeda is our nearest large neighbouring galaxy."}),
        ("In which year did people first walk on the Moon?", ["1969", "1959", "1975", "1981"], None, {}),
        ("What is the Sun?", ["A star", "A planet", "A moon", "A comet"],
         "The Sun is a star, like the ones we see at night, only much closer.", {}),
        ("Which planet is famous for its bright rings?", ["Saturn", "Mars", "Mercury", "Venus"], None, {}),
        ("What is the name of the natural satellite of the Earth?", ["The Moon", "Phobos", "Titan", "Europa"],
         None, {"Phobos": "Phobos is one of the two moons of Mars."}),
        ("About how long does sunlight take to reach the Earth?", ["About 8 minutes", "About 8 seconds",
                                                                   "About 8 hours", "About 8 days"],
         "Sunlight travels about 150 million kilometres to reach us.", {}),
    ]),
    (6, "Numbers", [
        ("What is 7 × 8?", ["56", "54", "48", "64"], None, {}),
        ("How many sides does a hexagon have?", ["6", "5", "7", "8"], None,
         {"5": "A shape with five sides is a pentagon."}),
        ("What is half of 150?", ["75", "50", "70", "85"], None, {}),
        ("What is the square root of 81?", ["9", "8", "7", "18"], "9 × 9 = 81.", {}),
        ("How many degrees are there in a right angle?", ["90", "45", "180", "360"], None, {}),
        ("What is 15 + 27?", ["42", "41", "32", "52"], None, {}),
        ("Which of these is a prime number?", ["13", "9", "15", "21"],
         "13 can only be divided evenly by 1 and by itself.",
         {"9": "9 = 3 × 3.", "15": "15 = 3 × 5.", "21": "21 = 3 × 7."}),
        ("What is 100 divided by 4?", ["25", "20", "40", "30"], None, {}),
        ("How many centimetres are there in one metre?", ["100", "10", "1000", "60"], None, {}),
        ("What do the angles inside a triangle add up to?", ["180°", "90°", "270°", "360°"], None, {}),
    ]),
]


def build():
    questions = []
    for code, name, items in CATEGORIES:
        for n, (text, answers, explanation, answer_expl) in enumerate(items):
            assert len(answers) == 4 and len(set(answers)) == 4, text
            for key in answer_expl:
                assert key in answers, (text, key)
            # Rotate so the correct answer does not always come first in the stored order.
            shift = (code + n) % 4
            ordered = answers[-shift:] + answers[:-shift] if shift else list(answers)
            correct = answers[0]
            answer_records = []
            for a in ordered:
                ae = answer_expl.get(a)
                answer_records.append({
                    "answer": a,
                    "isCorrect": a == correct,
                    "haveAnswerExplanation": ae is not None,
                    "explanation": ae,
                })
            questions.append({
                "id": code * 100 + n + 1,
                "question": text,
                "haveQuestionExplanation": explanation is not None,
                "explanation": explanation,
                "index": 0,
                "categoryID": 10 + code,
                "categoryName": name,
                "typeIndex": code,
                "catgryCode": str(code),
                "answers": answer_records,
                "audio": None,
                "videoPath": None,
                "spritePath": None,
                "quest_sprite": None,
                "rightAnswer": ordered.index(correct),
                "bonus": 0.0,
                "time": 0.0,
            })
    return {"questionList": questions}


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = os.path.join(root, "DefaultData", "DefaultQuestions.json")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, "w", encoding="utf-8") as f:
        json.dump(build(), f, ensure_ascii=False, indent=2)
        f.write("\n")
    print("wrote", out)


if __name__ == "__main__":
    main()
