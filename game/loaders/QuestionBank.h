/*
 * Holds the records that the question file is mapped to, and the category records used while a
 * quiz runs. A Quiz owns its questions and each Question owns its answers by value, so copying a
 * quiz copies the whole tree. The JSON field lists decide what is mapped; loaded pictures are
 * shared pointers kept out of them. The category records have no such list.
 */
#pragma once
// The question bank (Question.json and the built-in "DefaultData/DefaultQuestions") and the quiz's
// category records.
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "json/Fields.h"
#include "media/Texture.h"
#include "presentation/GridDetails.h"
#include "ui/Math.h"

namespace zorvik {

class Answer {
 public:
  // Optional text keeps "no value" apart from an empty string, so test it before reading.
  std::optional<std::string> answer;
  bool isCorrect = false;
  bool haveAnswerExplanation = false;
  std::optional<std::string> explanation;

  // A new member has to be added to this list as well to take part in the JSON mapping.
  ZORVIK_JSON_FIELDS(Answer, answer, isCorrect, haveAnswerExplanation, explanation)
};

class Question {
 public:
  int id = 0;
  std::optional<std::string> question;
  bool haveQuestionExplanation = false;
  std::optional<std::string> explanation;
  int index = 0;
  int categoryID = 0;
  std::optional<std::string> categoryName;
  int typeIndex = 0;
  // The odd spelling is also the JSON key; changing the key would stop it matching files that use
  // it.
  std::optional<std::string> catgryCode;
  std::vector<Answer> answers;
  std::optional<std::string> audio;
  std::optional<std::string> videoPath;
  std::optional<std::string> spritePath;
  // Always null in the file; the picture made from spritePath lives in quest_sprite.
  std::optional<std::string> quest_spriteInFile;
  int rightAnswer = 0;
  float bonus = 0;
  float time = 0;

  // Copies of a question share this one picture. It is null until a picture is assigned.
  std::shared_ptr<media::Sprite> quest_sprite;

  // Spelled out by hand because one key differs from its member: "quest_sprite" is bound to
  // quest_spriteInFile, which keeps the loaded picture out of the mapping. Members can be renamed
  // freely, but the key strings are the file format.
  static auto JsonFields() {
    using json::field;
    return std::make_tuple(
        field("id", &Question::id), field("question", &Question::question),
        field("haveQuestionExplanation", &Question::haveQuestionExplanation),
        field("explanation", &Question::explanation), field("index", &Question::index),
        field("categoryID", &Question::categoryID), field("categoryName", &Question::categoryName),
        field("typeIndex", &Question::typeIndex), field("catgryCode", &Question::catgryCode),
        field("answers", &Question::answers), field("audio", &Question::audio),
        field("videoPath", &Question::videoPath), field("spritePath", &Question::spritePath),
        field("quest_sprite", &Question::quest_spriteInFile), field("rightAnswer", &Question::rightAnswer),
        field("bonus", &Question::bonus), field("time", &Question::time));
  }
};

class Quiz {
 public:
  // Its size is the question count in Win's score formula.
  std::vector<Question> questionList;
  ZORVIK_JSON_FIELDS(Quiz, questionList)
};

class CategoryTextureDetail {
 public:
  std::optional<std::string> categoryName;
  std::optional<std::string> categoryCode;
  // Shared, so copying a Category, which holds this record by value, does not duplicate the
  // picture.
  std::shared_ptr<media::Sprite> categorySprite;
};

// The quiz's per-game view of one category.
class Category {
 public:
  std::optional<std::string> categoryName;
  int categoryScores = 0;
  // Separate from categoryCorrectAnswerCount below; nothing in this record keeps the two equal, so
  // code that changes one must consider the other.
  int noOfCorrectAnswers = 0;
  int categoryScannedCount = 0;
  int categoryCorrectAnswerCount = 0;
  CategoryTextureDetail textureDetails;
};

// Layout of the category progress strip in one browser quiz layout.
class CharacterProgressData {
 public:
  int charVisitCountTxtFontSize = 0;
  ui::Vector3 characterImgLocalScale{};
  ui::Vector2 charVisitTxtboxWidthHeight{};
  GridDetails gridDetails;
};

}  // namespace zorvik
