/*
 * Loads the question bank and then the categories with their pictures. The routine begun by
 * StartLoad runs QuestionStep, which picks a stored file, a rebuilt one or the built-in bank, and
 * then CategoryStep, which uses downloaded character images or the default sprites. On the default
 * path the categories are matched against the loaded questions, copied into QuizMngr, and the
 * question pictures are read last. The order matters, because the later steps read quiz and
 * categoryTexturesList as the earlier ones left them.
 */
#include "game/loaders/QuizLoader.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "content/ContentStore.h"
#include "content/UpdateAPIManager.h"
#include "content/UpdateDataParser.h"
#include "game/quiz/QuizMngr.h"
#include "json/Json.h"
#include "media/ImageCodec.h"

namespace zorvik {

namespace fs = std::filesystem;
using engine::Log;

engine::Ref<QuizLoader> QuizLoader::Instance;

namespace {

bool Exists(const std::string& path) {
  std::error_code ec;
  // The error_code form does not throw for a path that can't be examined; such a path counts as
  // absent.
  return fs::exists(path, ec);
}

// Gives nullopt only when opening or reading fails. An empty file comes back as an empty string
// and is left for ParseQuiz to judge.
std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return s.str();
}

int CountFiles(const std::string& folder) {
  std::error_code ec;
  int n = 0;
  // A missing folder sets ec at once, so the result is 0. Subfolders are neither counted nor
  // entered, and an error midway ends the loop with the count so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) ++n;
  return n;
}

// The campaign list the parser holds; null without a parser or a list.
std::shared_ptr<const CampaignsUpdateData> HeldList() {
  auto* parser = UpdateDataParser::Instance.get();
  return parser ? parser->CampaignList() : nullptr;
}

// Counts translations, not questions: one question with pictures in two languages adds 2.
int CountQuestionImageLinks(const CampaignsUpdateData& list) {
  int n = 0;
  for (const auto& c : list.campaigns)
    for (const auto& q : c.questions)
      for (const auto& t : q.translations) n += (t.image && !t.image->empty()) ? 1 : 0;
  return n;
}

}  // namespace

// The question files made again from the held list, behind the extra downloading screen.
engine::Routine QuizLoader::RebuildQuestionFiles(std::shared_ptr<const CampaignsUpdateData> list) {
  auto* manager = UpdateAPIManager::Instance.get();
  if (!manager) co_return;
  manager->ShowExtraDownloadingScreen();
  // With no list nothing is saved, and the screen opened above is just closed again.
  if (list) co_await manager->SaveQuestionsToJsonFile(list, false);
  // The manager is looked up again because it may have gone while the save was running; the old
  // pointer must not be used after the wait.
  if (auto* m = UpdateAPIManager::Instance.get()) m->CloseExtraDownloadingScreen();
}

void QuizLoader::Awake() {
  // The first instance stays. A later one destroys its own object and returns before it can take
  // over Instance.
  if (Instance && Instance.get() != this) {
    engine::Destroy(gameObject());
    return;
  }
  Instance = this;
}

void QuizLoader::StartLoad() { StartRoutine("ReadQuestionDataFromJsonFiles", ReadQuestionDataFromJsonFiles()); }

engine::Routine QuizLoader::ReadQuestionDataFromJsonFiles() {
  co_await engine::Seconds(1);
  bool parsed = false;
  // The step reports through a pointer to this local, which stays alive in the suspended routine
  // until the step has ended.
  co_await QuestionStep(&parsed);
  // A bank that could not be read at all leaves the previous questions and categories as they were.
  if (!parsed) co_return;
  // Runs second because the default categories are found by comparing sprites with the questions
  // just loaded.
  co_await CategoryStep();
}

std::string QuizLoader::ReadBuiltInBank() {
  auto text = engine::Resources::LoadText(defaultQuestionsJsonFilePath);
  if (!text) Log::Error("Built-in question bank \"" + defaultQuestionsJsonFilePath + "\" is missing");
  // A missing resource is logged and becomes empty text, so callers always have a string to hand
  // to ParseQuiz.
  return text.value_or("");
}

bool QuizLoader::ParseQuiz(const std::string& text, const std::string& source) {
  std::string error;
  // Parsed into a local first, so unreadable text leaves the current quiz untouched.
  auto parsed = json::TryRead<Quiz>(text, &error);
  if (!parsed) {
    Log::Error("Question bank from " + source + " is not readable: " + error);
    return false;
  }
  quiz = std::make_shared<Quiz>(std::move(*parsed));
  // The text itself marks every correct answer, so only its size is logged.
  Log::Error("Read Questions : " + std::to_string(quiz->questionList.size()) + " questions, " +
             std::to_string(text.size()) + " bytes (not logged: it holds the answers)");
  return true;
}

// Tries the sources in turn and sets *parsed once any bank was readable. The stored file for the
// selection comes first; the built-in bank is both a source of its own and the fallback for a
// stored file that fails.
engine::Routine QuizLoader::QuestionStep(bool* parsed) {
  const auto path = ContentStore::SelectionFile(ContentStore::QuestionsPath(), "Question.json");
  const bool fileExists = path && Exists(*path);
  const bool apiJson = Exists(ContentStore::ApiJsonPath());
  std::optional<std::string> text;
  bool fromStore = false;

  if (fileExists) {
    Log::Error("Reading Questions from Persistent Data Path -> " + ContentStore::SelectedLanguage());
    if (!Exists(ContentStore::QuestionImagesPath())) {
      const auto list = HeldList();
      imgCounter = list ? CountQuestionImageLinks(*list) : 0;
      // A missing picture folder matters only if the held list has picture links. With none there
      // is nothing to fetch, and the question file is used as it is.
      if (imgCounter > 0) co_await RebuildQuestionFiles(list);
    }
    text = ReadFile(*path);
    fromStore = true;
  } else if (!apiJson || Exists(ContentStore::QuestionsPath())) {
    // Reached when there is no API file to rebuild from, or when the questions folder exists but
    // lacks the file for this selection.
    Log::Error("Reading Questions from Resources Path");
    text = ReadBuiltInBank();
  } else {
    Log::Error("Questions Directory Not Found ---- Now Saving Question from apijson.json File");
    co_await RebuildQuestionFiles(HeldList());
    // Reads the path that was missing before the rebuild. If the rebuild wrote nothing, text stays
    // empty and the next check turns to the built-in bank.
    if (path) text = ReadFile(*path);
    fromStore = true;
  }

  if (fromStore && !text) {
    Log::Error("Reading Questions from Resources Path");
    text = ReadBuiltInBank();
    // Makes the log name the right source and keeps the last fallback below from reading the same
    // bank again. It also means that fromStore implies a valid path from here on.
    fromStore = false;
  }
  if (ParseQuiz(*text, fromStore ? *path : defaultQuestionsJsonFilePath)) {
    *parsed = true;
    // A stored bank without questions (a null or empty list) would leave no category to ask.
    if (!fromStore || !quiz->questionList.empty()) co_return;
    Log::Error("Question bank from " + *path + " holds no questions");
  }
  // A corrupt or empty stored file must not leave the game without questions: the built-in bank stands in.
  if (fromStore) {
    // The old value of *parsed is kept as a second chance: if the stored bank was readable but
    // empty and the built-in one fails, the result is still true and the categories are handled.
    Log::Error("Reading Questions from Resources Path");
    *parsed = ParseQuiz(ReadBuiltInBank(), defaultQuestionsJsonFilePath) || *parsed;
  }
}

// First decides where the category pictures come from, then acts on it. Files in the campaign's
// folder are used as they are, an empty or missing folder leads to a download if the API file
// exists, and otherwise the defaults are loaded.
engine::Routine QuizLoader::CategoryStep() {
  const bool apiJson = Exists(ContentStore::ApiJsonPath());
  enum class Next { Download, Stored, Defaults } next;

  if (Exists(ContentStore::CharacterImagesPath())) {
    Log::Error("------------- Character Directory Exists !!! Check Directory Files Count -------------");
    const auto folder = ContentStore::CampaignFolder(ContentStore::CharacterImagesPath());
    // A selection without a campaign folder counts as having no files, the same as an empty
    // folder.
    const int files = folder ? CountFiles(*folder) : 0;
    if (files > 0) {
      Log::Error("------------- Character Images File Exists!!! So, Loading Downloaded Characters -------------");
      next = Next::Stored;
    } else if (apiJson) {
      Log::Error("------------- Character Directory Found but no File Exist!!! ---- Now Downloading Character Images "
                 "from apijson.json -------------");
      next = Next::Download;
    } else {
      Log::Error("------------- Character Images and AllAPI.json not found So, Loading Default Question -------------");
      next = Next::Defaults;
    }
  } else if (apiJson) {
    Log::Error("------------- CharacterImage Directory Not Found ---- Now Downloading from apijson.json -------------");
    next = Next::Download;
  } else {
    next = Next::Defaults;
  }

  if (next == Next::Download) {
    const auto list = HeldList();
    if (auto* manager = UpdateAPIManager::Instance.get(); manager && list) co_await manager->DownloadCharacterImages(list);
    // A download is always followed by the stored path, even if it was skipped for want of a
    // manager or a list; the check below then decides on the defaults.
    next = Next::Stored;
  }
  if (next == Next::Stored) {
    // Without the content manager there is nothing to build from: the default pictures stand in.
    auto* manager = UpdateAPIManager::Instance.get();
    // True means the selected campaign is not in the stored list, so the default characters are
    // needed. False ends the step here.
    const bool notInList = manager ? manager->LoadCharacterImages() : true;
    if (!notInList) co_return;
  }
  LoadDefaultCharacters();
}

void QuizLoader::LoadDefaultCharacters() {
  categoryTexturesList.clear();
  Log::Error("<------------- Load Default Characters ------------->");
  for (const auto& sprite : defaultCategoryData) {
    if (!sprite || !quiz) continue;
    for (const Question& q : quiz->questionList) {
      // The sprite's name must equal the type index written as plain decimal: "3" matches index 3,
      // "03" does not.
      if (std::to_string(q.typeIndex) != sprite->name) continue;
      Log::Error("Matched Default : " + sprite->name + "\t" + q.categoryName.value_or("") +
                 "\tTypeIndex : " + std::to_string(q.typeIndex));
      categoryTexturesList.push_back(CategoryTextureDetail{q.categoryName, q.catgryCode, sprite});
      // The first matching question supplies name and code, so each sprite adds at most one
      // category, however many questions share its type.
      break;
    }
  }
  ReadLoadedCharactersData();
  if (auto* quizMngr = QuizMngr::Instance.get()) quizMngr->SetProgressCatgryImages();
}

// Copies the categories into QuizMngr, replacing what it held, then reads the question pictures.
// Without a QuizMngr the copying is skipped but the pictures are still loaded.
void QuizLoader::ReadLoadedCharactersData() {
  if (auto* quizMngr = QuizMngr::Instance.get()) {
    quizMngr->categoryList.clear();
    for (const auto& entry : categoryTexturesList) {
      if (!entry.categoryName && !entry.categoryCode) {
        Log::Error("Something wrong happend in ReadLoadedCharactersData() -> empty category entry");
        break;
      }
      Category c;
      c.categoryName = entry.categoryName;
      c.textureDetails.categoryName = entry.categoryName;
      c.textureDetails.categoryCode = entry.categoryCode;
      if (entry.categorySprite) c.textureDetails.categorySprite = entry.categorySprite;
      quizMngr->categoryList.push_back(std::move(c));
    }
  }
  Log::Error("Total Category Count : " + std::to_string(categoryTexturesList.size()));
  if (auto* quizMngr = QuizMngr::Instance.get()) {
    quizMngr->shuffledID.clear();
    // Fills the list in rising order, so three categories give 0, 1, 2; nothing is shuffled at
    // this point.
    for (int i = 0; i < static_cast<int>(categoryTexturesList.size()); ++i) quizMngr->shuffledID.push_back(i);
  }
  AssignQuestionImages();
  if (auto* quizMngr = QuizMngr::Instance.get()) quizMngr->SetProgressCatgryImages();
}

// Reads the category code at a position as a number. A position out of range, or a code that is
// missing, blank, not wholly numeric or too large for an int, gives nullopt: " +12 " yields 12,
// "12a" yields nothing.
std::optional<int> QuizLoader::CategoryCodeAt(int position) const {
  if (position < 0 || position >= static_cast<int>(categoryTexturesList.size())) return std::nullopt;
  const auto& code = categoryTexturesList[static_cast<std::size_t>(position)].categoryCode;
  if (!code) return std::nullopt;
  std::size_t b = code->find_first_not_of(" \t");
  std::size_t e = code->find_last_not_of(" \t");
  if (b == std::string::npos) return std::nullopt;
  int value = 0;
  const char* first = code->data() + b;
  // find_last_not_of gives the position of the last character kept, while from_chars wants one
  // past it, hence the 1.
  const char* last = code->data() + e + 1;
  // from_chars accepts a minus sign but not a plus, so a plus is stepped over by hand.
  if (*first == '+') ++first;
  auto [ptr, ec] = std::from_chars(first, last, value);
  // from_chars stops at the first character it can't use and still reports success, so the end
  // position must be compared too.
  if (ec != std::errc() || ptr != last) return std::nullopt;
  return value;
}

void QuizLoader::AssignQuestionImages() {
  Log::Error("Assigning Question Images to respective questions");
  if (quiz) {
    for (Question& q : quiz->questionList) {
      if (q.catgryCode && !q.catgryCode->empty()) {
        // A question without a picture path gets a null sprite, which also clears one it had
        // before. Questions without a category code are only logged and keep what they had.
        q.quest_sprite = LoadSprite(q.spritePath.value_or(""));
      } else {
        Log::Error("Cant Read the sprite for this Question : " + q.categoryName.value_or("") +
                   "\t Code : " + q.question.value_or(""));
      }
    }
  }
  Log::Error("******************** Loading Data Ends Here ********************");
}

// Returns null for an empty path, a missing file or an image that can't be loaded, so whoever
// shows quest_sprite must expect null.
std::shared_ptr<media::Sprite> QuizLoader::LoadSprite(const std::string& path) {
  if (path.empty() || !Exists(path)) return nullptr;
  auto texture = media::LoadImageFile(path);
  if (!texture) return nullptr;
  return media::Sprite::FromTexture(texture);
}

}  // namespace zorvik
