#pragma once
// Loads the question bank of the selected campaign and language (stored Question.json, else the built-in
// bank), builds the categories with their pictures and hands them to the quiz manager.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "content/UpdateRecords.h"
#include "game/loaders/QuestionBank.h"

namespace zorvik {

class QuizLoader : public engine::Component {
 public:
  static engine::Ref<QuizLoader> Instance;

  std::string defaultQuestionsJsonFilePath = "DefaultData/DefaultQuestions";
  // Default category pictures; each sprite's name is a category code ("1", "2", ...).
  std::vector<std::shared_ptr<media::Sprite>> defaultCategoryData;
  std::vector<CategoryTextureDetail> categoryTexturesList;
  std::shared_ptr<Quiz> quiz;
  int imgCounter = 0;

  void Awake() override;

  // Starts the load (the routine below) on this loader.
  void StartLoad();
  engine::Routine ReadQuestionDataFromJsonFiles();
  // Rebuilds the quiz's categories and shuffledID from categoryTexturesList, attaches question pictures and
  // refreshes the progress strip.
  void ReadLoadedCharactersData();
  // The category code of entry `position` of categoryTexturesList; nullopt when there is no such entry or its
  // code is not a number. Codes may have gaps, so a position is never a code.
  std::optional<int> CategoryCodeAt(int position) const;

  // A picture made from a stored file; null when the path is empty, missing or not a picture.
  static std::shared_ptr<media::Sprite> LoadSprite(const std::string& path);

 private:
  engine::Routine QuestionStep(bool* parsed);
  engine::Routine CategoryStep();
  engine::Routine RebuildQuestionFiles(std::shared_ptr<const CampaignsUpdateData> list);
  void LoadDefaultCharacters();
  void AssignQuestionImages();
  // Parses `text` into quiz; false (logged) when it is not a question bank.
  bool ParseQuiz(const std::string& text, const std::string& source);
  std::string ReadBuiltInBank();
};

}  // namespace zorvik
