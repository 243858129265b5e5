/*
 * Runs a question from request to close: it checks the category, picks the question, shows its
 * picture or video, fits and types the answers, judges a tap or time-out, keeps the score, shows
 * an explanation and reports the result to the board. The steps are named routines that depend on
 * each other: typing waits for the fitting, and judging stops both. catIDForCatHolderRef is a
 * position shared by the category list, the user's statistics and the progress cells, whereas
 * categoryTopicVisitedIndex is the code that selects questions. answerBtnPressed and
 * ansResultStatus carry the judgement to CloseAllQuizProcesses, which resets them for the next
 * question.
 */
#include "game/quiz/QuizMngr.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "content/CheckUpdateVideo.h"
#include "core/Bus.h"
#include "engine/Log.h"
#include "game/loaders/QuizLoader.h"
#include "game/quiz/QuestionTimer.h"
#include "game/quiz/QuizRandom.h"
#include "game/quiz/SFXManager.h"
#include "presentation/UIAnimController.h"
#include "text/TextLayout.h"
#include "text/Utf8.h"
#include "tween/UiTweens.h"
#include "ui/Layout.h"
#include "ui/Button.h"

namespace zorvik {

using engine::GameObject;
using engine::Log;

engine::Ref<QuizMngr> QuizMngr::Instance;
engine::Event<bool> QuizMngr::OnSetAnswerState;

namespace {

// This helper and the ones below accept a null object and skip an absent child or component, so
// callers pass scene references on without checking them.
ui::Text* ChildText(GameObject* go, const char* name) {
  if (!go) return nullptr;
  auto* child = go->FindChild(name);
  return child ? child->GetComponent<ui::Text>() : nullptr;
}
void SetChildActive(GameObject* go, const char* name, bool on) {
  if (!go) return;
  if (auto* child = go->FindChild(name)) child->SetActive(on);
}
void SetChildText(GameObject* go, const char* name, const std::string& value) {
  if (auto* t = ChildText(go, name)) t->text = value;
}
// An empty optional leaves that property as it is, so the component can be switched on or off
// without touching interactable.
void SetButton(GameObject* go, std::optional<bool> enabled, std::optional<bool> interactable) {
  if (!go) return;
  if (auto* b = go->GetComponent<ui::Button>()) {
    if (enabled) b->SetEnabled(*enabled);
    if (interactable) b->interactable = *interactable;
  }
}
void SetSprite(GameObject* go, const std::shared_ptr<media::Sprite>& sprite) {
  if (!go) return;
  if (auto* img = go->GetComponent<ui::Image>()) img->sprite = sprite;
}

// int.Parse of a category code: optional surrounding spaces and sign, decimal digits only.
bool ParseCode(const std::string& text, int* out, std::string* error) {
  std::size_t b = text.find_first_not_of(" \t");
  std::size_t e = text.find_last_not_of(" \t");
  if (b == std::string::npos) {
    *error = "Input string was not in a correct format.";
    return false;
  }
  std::string_view s(text.data() + b, e - b + 1);
  // from_chars takes a minus sign but not a plus, so the plus is removed by hand: " +7 " is
  // trimmed to "+7", then read as 7.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  // The whole trimmed text must be used up: "12a" stops at the letter and is rejected, although 12
  // was read.
  if (ec != std::errc() || ptr != s.data() + s.size() || s.empty()) {
    *error = ec == std::errc::result_out_of_range ? "Value was either too large or too small for an Int32."
                                                  : "Input string was not in a correct format.";
    return false;
  }
  return true;
}

}  // namespace

void QuizMngr::Awake() {
  if (Instance && Instance.get() != this) {
    // The surplus manager takes its whole game object with it, not just this component.
    engine::Destroy(gameObject());
    return;
  }
  Instance = this;
}

void QuizMngr::Start() {
  SubscribeBus(this, BusHandlers()
                         .On<MSG_ID::SEND_SELECTED_QUESTION_DETAILS>(
                             [this](const std::shared_ptr<QuestionRecvFormat>& q) { ReceiveSelectedQuestionDetails(q); })
                         .On<MSG_ID::SET_USER_STATS_ATSTART>(
                             [this](const std::shared_ptr<User>& u) { SetUserStatsAtStart(u); }));
  // Invoke refers to the method by this name, so it is registered first. The delayed call makes
  // sure that a user and the statistics exist even when no user message has come.
  RegisterMethod("SetCatgrySavingDataList", [this] { SetCatgrySavingDataList(); });
  Invoke("SetCatgrySavingDataList", 2.0f);
}

// ---------------------------------------------------------------- asking

void QuizMngr::ReceiveSelectedQuestionDetails(const std::shared_ptr<QuestionRecvFormat>& data) {
  if (data) ShowQuestion(*data);
}

void QuizMngr::SetUserStatsAtStart(const std::shared_ptr<User>& data) {
  if (!data) return;
  // The sender's object is shared, not copied, so scoring changes that same User. Its category
  // statistics are rebuilt at zero right away.
  userInGameDetails = data;
  SetCatgrySavingDataList();
  if (auto* sfx = SFXManager::Instance.get()) sfx->PlayBGSFX(SFXManager::SoundTrack::QuizBG);
}

void QuizMngr::SetCatgrySavingDataList() {
  // ShowQuestion and the scoring use userInGameDetails without a null check, so this must have
  // run, or a user must have arrived, before a question is asked.
  if (!userInGameDetails) userInGameDetails = std::make_shared<User>();
  auto& stats = userInGameDetails->characterCategoryStats;
  // The entries follow categoryList position by position. Running this again zeroes the counts per
  // category but leaves the user's totals alone.
  stats.clear();
  for (const Category& c : categoryList) stats.push_back(CategoryStats{c.categoryName, 0, 0});
}

void QuizMngr::UpdateUserCatgryData() {
  // Unlike a direct call, this does not create a user when there is none.
  if (userInGameDetails) SetCatgrySavingDataList();
}

void QuizMngr::SetProgressCatgryImages() {
  const auto* loader = QuizLoader::Instance.get();
  const std::size_t n = loader ? loader->categoryTexturesList.size() : 0;
  for (std::size_t i = 0; i < catgryProgressImages.size(); ++i) {
    // An empty cell reference ends the pass, so the cells after it keep their previous look.
    GameObject* cell = catgryProgressImages[i].get();
    if (!cell) {
      Log::Error("Something wrong happend in SetProgressCatgryImages(): progress cell " + std::to_string(i) +
                 " is missing");
      return;
    }
    // Cells beyond the loaded categories are hidden: with 6 categories and 8 cells, cells 6 and 7
    // go dark.
    if (i >= n) {
      cell->SetActive(false);
      continue;
    }
    if (auto* img = cell->FindChild("characterImg"))
      if (auto* image = img->GetComponent<ui::Image>()) image->sprite = loader->categoryTexturesList[i].categorySprite;
    SetChildText(cell, "questCounterTxt", "0");
    // The grid is reached through the cell's parent, so the same cell size is simply set again for
    // each shown cell.
    if (auto* parent = cell->parent())
      if (auto* grid = parent->GetComponent<ui::GridLayoutGroup>()) {
        if (n == 6) {
          grid->cellSize = gridCellBigSize;
          grid->spacing = {75, 0};
        } else {
          grid->cellSize = gridCellSmallSize;
        }
      }
    cell->SetActive(true);
  }
}

void QuizMngr::ActivateQuizCanvas(bool on) {
  Log::Error("Disabling Quiz Canvas!!!");
  if (auto* canvas = quizCanvas.get()) canvas->SetActive(on);
}

void QuizMngr::EnlargeQuestionImage() {
  // This is a toggle: ShowQuestion calls it only while the picture is enlarged, which brings the
  // scale back to 1.
  enlargeSprite = !enlargeSprite;
  if (auto* img = questionImage.get()) {
    const float s = enlargeSprite ? 2.0f : 1.0f;
    img->rectTransform()->localScale = {s, s, s};
  }
}

void QuizMngr::ShowDummyRandomQuestion() {
  ActivateQuizCanvas(true);
  QuestionRecvFormat request;
  // Code minus one is just the starting guess; the loop replaces it with the real position. With
  // codes "1", "2", "4" and dummy code 4, the guess is 3 and the loop finds 2. Without a match the
  // guess stays and ShowQuestion checks its range.
  request.categoryID = dummyCategoryId - 1;
  for (std::size_t i = 0; i < categoryList.size(); ++i)
    if (categoryList[i].textureDetails.categoryCode.value_or("") == std::to_string(dummyCategoryId)) {
      request.categoryID = static_cast<int>(i);
      break;
    }
  request.categoryCode = dummyCategoryId;
  ShowQuestion(request);
}

void QuizMngr::ShuffleRandomAnswerButtons() {
  std::vector<std::pair<std::pair<std::uint64_t, std::uint64_t>, engine::Ref<GameObject>>> keyed;
  // Sorting by random keys gives the shuffle. The second key decides when the first ones tie, and
  // the stable sort keeps the old order if both tie.
  for (auto& b : answerBtnList) keyed.push_back({{QuizRandom::Key(), QuizRandom::Key()}, b});
  std::stable_sort(keyed.begin(), keyed.end(), [](auto& a, auto& b) { return a.first < b.first; });
  answerBtnList.clear();
  activeAnswerBtns.clear();
  for (auto& [key, b] : keyed) {
    answerBtnList.push_back(b);
    if (b && b->activeSelf()) activeAnswerBtns.push_back(b);
  }
  static const char* kLetters[] = {"A", "B", "C", "D"};
  // Only active buttons get a place and a letter, so the visible ones read A, B, C without gaps; a
  // fifth or later one gets a blank letter.
  for (std::size_t i = 0; i < activeAnswerBtns.size(); ++i) {
    GameObject* b = activeAnswerBtns[i].get();
    b->SetSiblingIndex(static_cast<int>(i));
    SetChildText(b, "ImgCircleText", i < 4 ? kLetters[i] : "");
  }
}

void QuizMngr::ResetShuffledAnswerBtns() {
  static const char* kLetters[] = {"A", "B", "C", "D"};
  for (auto& ref : answerBtnList) {
    GameObject* b = ref.get();
    if (!b) continue;
    b->SetActive(true);
    const std::string& name = b->name();
    // The object's name holds its home place: the button named "2" returns to sibling index 2 and
    // letter C. Buttons with other names are only switched on. The order of answerBtnList itself
    // is not changed.
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '3') {
      const int i = name[0] - '0';
      b->SetSiblingIndex(i);
      SetChildText(b, "ImgCircleText", kLetters[i]);
    }
  }
}

void QuizMngr::EnableDisableAnswerBtns(bool on) {
  for (auto& b : answerBtnList) SetButton(b.get(), on, std::nullopt);
}

void QuizMngr::StopQuestionRoutines() {
  StopRoutine("CheckAnswerTextSize");
  StopRoutine("ShowAnswersWithDelay");
  StopRoutine("AssignAnswers");
}

void QuizMngr::ShowQuestion(const QuestionRecvFormat& request) {
  // Cleared before the canvas check, so a request that is dropped there leaves no old category
  // code behind.
  categoryTopicVisitedIndex = -1;
  if (!quizCanvas) return;
  StopQuestionRoutines();
  catIDForCatHolderRef = request.categoryID;
  categoryTopicVisitedIndex = request.categoryCode;
  Log::Error("Category ID Scanned -> " + std::to_string(request.categoryID));

  // The position must name a category and its statistics entry; the category list and the statistics are
  // rebuilt at different times, so they can disagree. The code only picks the questions: codes may have gaps.
  const int statsCount = static_cast<int>(userInGameDetails->characterCategoryStats.size());
  const bool valid = catIDForCatHolderRef >= 0 && catIDForCatHolderRef < static_cast<int>(categoryList.size()) &&
                     catIDForCatHolderRef < statsCount;
  if (!valid) {
    Log::Error("Invalid Category ID Scanned... Scan Valid Image");
    // Closing also reports to the board, so a rejected request still hands the turn back.
    CloseAllQuizProcesses();
    return;
  }
  if (enlargeSprite) EnlargeQuestionImage();

  ReadAllQuestionsOfCurrentCategoryScanned(categoryTopicVisitedIndex);
  // The index applies to the list filtered by category, so it can be checked only after that list
  // is read: with 3 questions, 0 to 2 pass, and an empty list rejects every index.
  if (dummyQuestionID < 0 || dummyQuestionID >= static_cast<int>(currentCategoryQuestionList.size())) {
    CloseAllQuizProcesses();
    return;
  }
  randPickedQuestionNum = dummyQuestionID;
  explanationPopupClosedManually = false;
  currentAskedQuestion = currentCategoryQuestionList[static_cast<std::size_t>(dummyQuestionID)];

  // Needs currentAskedQuestion and the category position, both set above; it dereferences the
  // question without a check.
  CheckQuestionImageVideo();

  quizCanvas->SetActive(true);
  if (auto* t = questTxtBox.get()) t->text = currentAskedQuestion->question.value_or("");
  Log::Error("Category ID : " + std::to_string(categoryTopicVisitedIndex) + "\tCategory Name : " +
             userInGameDetails->characterCategoryStats[static_cast<std::size_t>(catIDForCatHolderRef)]
                 .categoryName.value_or(""));

  // The untyped pass contains no wait and is started first, because the fitting measures the texts
  // it writes. The third routine waits for the fitting and then types the answers.
  StartRoutine("AssignAnswers", AssignAnswers(false));
  StartRoutine("CheckAnswerTextSize", CheckAnswerTextSize());
  StartRoutine("ShowAnswersWithDelay", ShowAnswersWithDelay());

  if (auto* timer = timerRef.get()) {
    // Refilled for each question, since a wrong answer or a time-out sets the remaining time to 0.
    timer->questionTimeLeft = timer->totalQuestionTime;
    timer->stopQuestionTimer = false;
  }
}

void QuizMngr::ReadAllQuestionsOfCurrentCategoryScanned(int code) {
  currentCategoryQuestionList.clear();
  Log::Error("Extracting questions for ID : " + std::to_string(code));
  const auto* loader = QuizLoader::Instance.get();
  std::shared_ptr<Quiz> bank = loader ? loader->quiz : nullptr;
  if (!bank) return;
  for (Question& q : bank->questionList) {
    // A question without a code is passed over, whereas a code that does not parse ends the scan
    // with the questions collected so far.
    if (!q.catgryCode || q.catgryCode->empty()) continue;
    int value = 0;
    std::string error;
    if (!ParseCode(*q.catgryCode, &value, &error)) {
      Log::Error("Something wrong happend in ReadAllQuestionsOfCurrentCategoryScanned() while adding current "
                 "category Questions category: " +
                 std::to_string(code) + " -> " + error);
      break;
    }
    // The pointer addresses one question but shares ownership of the whole bank, so the question
    // outlives a reload that replaces the loader's quiz. questionList must not be resized or
    // reordered while such pointers are held.
    if (value == code) currentCategoryQuestionList.emplace_back(bank, &q);
  }
  // The fallback applies only when no question carries the code. It is a case-sensitive substring
  // match, so "General Knowledge" counts.
  if (!currentCategoryQuestionList.empty()) return;
  for (Question& q : bank->questionList)
    if (q.categoryName && q.categoryName->find("General") != std::string::npos)
      currentCategoryQuestionList.emplace_back(bank, &q);
}

void QuizMngr::CheckQuestionImageVideo() {
  const Question& q = *currentAskedQuestion;
  bool videoPlays = false;
  const std::string videoPath = q.videoPath.value_or("");
  std::error_code ec;
  try {
    if (videoPath.empty()) {
      if (auto* view = quizVideoViewer.get()) view->SetActive(false);
    } else if (std::filesystem::exists(videoPath, ec)) {
      Log::Error("Video Avaialable");
      videoPlays = true;
      media::VideoPlayer* player = _quizMediaPlayer.get();
      auto* video = player ? player->gameObject()->GetComponent<CheckUpdateVideo>() : nullptr;
      if (!video) throw std::runtime_error("no video player in the quiz");
      video->PlayQuizVideo(videoPath);
      if (auto* view = quizVideoViewer.get()) view->SetActive(true);
    } else {
      if (auto* view = quizVideoViewer.get()) view->SetActive(false);
      Log::Error("Video Not Avaialable");
    }
  } catch (const std::exception& e) {
    // A player that cannot start still leaves the question to be asked.
    Log::Error(std::string("Something wrong happend in CheckQuestionImageVideo() while assign videos: ") + e.what());
  }
  Log::Error("Quesstion ID: " + std::to_string(q.id));
  // A playing video takes the place of the picture, so the image below is left untouched.
  if (videoPlays) return;
  auto* image = questionImage.get();
  if (!image) return;
  const int pos = catIDForCatHolderRef;
  // The question's own picture comes first and needs both a path and a loaded sprite; then comes
  // the picture of the scanned category, then the default.
  if (q.spritePath && !q.spritePath->empty() && q.quest_sprite) {
    image->sprite = q.quest_sprite;
  } else if (pos >= 0 && pos < static_cast<int>(categoryList.size()) &&
             categoryList[static_cast<std::size_t>(pos)].textureDetails.categorySprite) {
    image->sprite = categoryList[static_cast<std::size_t>(pos)].textureDetails.categorySprite;
  } else {
    image->sprite = defaultQuestionSprite;
  }
}

float QuizMngr::LetterDelay(const std::vector<Answer>& answers) {
  std::size_t total = 0;
  // Counts code points rather than bytes, because TyperText types one code point per step. Four
  // answers with 40 characters in all give 4 / 40 = 0.1 seconds per character, about one second
  // per answer on average.
  for (const Answer& a : answers) total += text::CodePointCount(a.answer.value_or(""));
  // Answers without any characters type at once instead of dividing by zero.
  return total == 0 ? 0.0f : static_cast<float>(answers.size()) / static_cast<float>(total);
}

std::vector<engine::Ref<ui::Text>> QuizMngr::AnswerTexts() {
  // Buttons without a text child are left out, so a position here need not match answerBtnList.
  // Callers get a copy, which they can keep across waits while another call rebuilds the member.
  answersBtnsTextsList.clear();
  for (auto& b : answerBtnList)
    if (auto* t = ChildText(b.get(), "AnswerText")) answersBtnsTextsList.emplace_back(t);
  return answersBtnsTextsList;
}

engine::Routine QuizMngr::AssignAnswers(bool typing) {
  // The routine holds its own reference to the question and a copy of the answers, so a new
  // question set during a wait cannot change what is being typed.
  std::shared_ptr<Question> q = currentAskedQuestion;
  GameObject* holder = answerButtonHolder.get();
  if (!q || !holder) co_return;
  const std::vector<Answer> answers = q->answers;
  const std::size_t k = answers.size();
  const float delay = LetterDelay(answers);
  if (typing)
    for (std::size_t i = 0; i < k && i < static_cast<std::size_t>(holder->childCount()); ++i)
      holder->GetChild(static_cast<int>(i))->SetActive(true);

  // Gives a random order of answer indices; equal keys fall back to the index. If the sorted
  // indices are 2, 0, 1, the first child types answer 2, the second answer 0 and the third answer
  // 1. The untyped pass ignores this order.
  std::vector<std::pair<std::pair<std::uint64_t, std::uint64_t>, std::size_t>> keyed;
  for (std::size_t i = 0; i < k; ++i) keyed.push_back({{QuizRandom::Key(), QuizRandom::Key()}, i});
  std::sort(keyed.begin(), keyed.end());

  // Typing waits between children and a child may be destroyed meanwhile, so references are kept
  // and checked again on each turn.
  std::vector<engine::Ref<GameObject>> children;
  for (GameObject* c : holder->children()) children.emplace_back(c);
  for (std::size_t i = 0; i < children.size(); ++i) {
    GameObject* child = children[i].get();
    if (!child) continue;
    if (i < k && typing) {
      // Named arguments: nothing with a destructor is made inside the co_await expression.
      const std::string value = answers[keyed[i].second].answer.value_or("");
      const engine::Ref<ui::Text> target(ChildText(child, "AnswerText"));
      co_await TyperText(target, value, delay);
    } else if (i < k) {
      // The stored-order texts only give the fitting its sizes; the typing replaces them, and the buttons
      // take presses once every answer stands (a tap on an empty or half-typed one would be judged wrong,
      // and a correct answer not typed yet could not be shown after a wrong one).
      SetButton(child, false, true);
      SetChildText(child, "AnswerText", answers[i].answer.value_or(""));
    } else {
      // Children beyond the answers are emptied and hidden: with 3 answers and 4 children, the
      // last one disappears.
      SetChildText(child, "AnswerText", "");
      child->SetActive(false);
    }
  }
}

// Both text and value are references, so the caller must keep them alive until this routine ends;
// AssignAnswers holds them in locals across its co_await.
engine::Routine QuizMngr::TyperText(const engine::Ref<ui::Text>& text, const std::string& value, float delay) {
  if (!text) co_return;
  text->text.clear();
  const std::u32string cps = text::DecodeUtf8(value);
  for (std::size_t i = 0; i < cps.size(); ++i) {
    // The widget may have gone during the previous wait.
    if (!text) co_return;
    // Appending whole code points keeps a multi-byte character from showing half encoded.
    text::AppendUtf8(text->text, cps[i]);
    // There is no delay after the last character, so 5 characters make 4 waits. The frame wait at
    // the end also applies to an empty answer.
    if (i + 1 < cps.size()) co_await engine::Seconds(delay);
  }
  co_await engine::NextFrame();
}

engine::Routine QuizMngr::ShowAnswersWithDelay() {
  co_await engine::Seconds(0.25);
  // The fitting empties the texts when it ends; typing starts only after that.
  co_await engine::While([this] { return IsRoutineRunning("CheckAnswerTextSize"); });
  EnableDisableAnswerBtns(false);
  for (auto& t : AnswerTexts())
    if (t) t->text.clear();
  co_await AssignAnswers(true);
  // Reached only when the typing runs to its end. SelectAnswer stops this routine, so a time-out
  // in the middle of the typing leaves the buttons disabled.
  EnableDisableAnswerBtns(true);
}

engine::Routine QuizMngr::CheckAnswerTextSize() {
  // Finds one font size that suits all answers: each text is measured with best fit on, and the
  // smallest result is given to all. Sizes 30, 24 and 28 give 24.
  auto texts = AnswerTexts();
  if (texts.empty()) co_return;
  // The wait condition reads the text through this member, so the lambda captures nothing but
  // this. The wait also ends if the text is destroyed.
  fitFirst_ = texts.front();
  co_await engine::Until([this] { return !fitFirst_ || fitFirst_->effectiveSize() >= 1; });
  for (auto& t : texts)
    if (t) t->resizeTextForBestFit = true;
  co_await engine::EndOfFrame();
  int smallest = 0;
  bool any = false;
  for (auto& t : texts) {
    if (!t) continue;
    auto settings = t->GetGenerationSettings(t->rectTransform()->size());
    const int size = text::TextLayout::Generate(t->text, settings).effectiveSize;
    // An unusable size ends the fitting with no common size set and best fit still on;
    // ShowAnswersWithDelay clears the texts itself before typing.
    if (size < 1) co_return;
    smallest = any ? std::min(smallest, size) : size;
    any = true;
  }
  co_await engine::EndOfFrame();
  for (auto& t : texts) {
    if (!t) continue;
    if (any) t->fontSize = smallest;
    // Best fit must be off before typing, otherwise the size could change as the text grows
    // instead of staying at the common value.
    t->resizeTextForBestFit = false;
    t->text.clear();
  }
}

// ---------------------------------------------------------------- answering

void QuizMngr::SelectAnswer(GameObject* button) {
  // Drops a second tap, or a time-out after a tap, until CloseAllQuizProcesses clears the flag.
  if (answerBtnPressed) return;  // one judgement per question
  answerBtnPressed = true;
  if (auto* timer = timerRef.get()) {
    timer->stopQuestionTimer = true;
    timer->StopQuestionTimerNow();
  }
  // Fitting and typing must not change the button texts any more, because Judge compares those
  // texts with the answers.
  StopQuestionRoutines();
  try {
    Judge(button);
  } catch (const std::exception& e) {
    // Whatever went wrong, the quiz must still close and give the board its turn back.
    Log::Error(std::string("Something wrong happend in SelectAnswer(): ") + e.what());
  }
  StartRoutine("ShowQuestionExplanation", ShowQuestionExplanation());
}

void QuizMngr::Judge(GameObject* button) {
  const std::shared_ptr<Question> q = currentAskedQuestion;
  const std::vector<Answer> noAnswers;
  const std::vector<Answer>& answers = q ? q->answers : noAnswers;
  // A null button means that the time ran out.
  if (button) {
    for (auto& b : answerBtnList) SetButton(b.get(), false, std::nullopt);
    SetButton(button, false, std::nullopt);
    isAllProcessDone = false;
    const ui::Text* pressed = ChildText(button, "AnswerText");
    const std::string pressedText = pressed ? pressed->text : "";
    _answerSelectedIndex = -1;
    // The typed order is random and the buttons carry no answer index, so the answer is found by
    // its text. If two answers share a text, the first stored one decides; without a match the
    // index stays -1 and the tap counts as wrong.
    for (std::size_t i = 0; i < answers.size(); ++i)
      if (answers[i].answer && *answers[i].answer == pressedText) {
        _answerSelectedIndex = static_cast<int>(i);
        break;
      }
    const bool correct = _answerSelectedIndex >= 0 && answers[static_cast<std::size_t>(_answerSelectedIndex)].isCorrect;
    auto* sfx = SFXManager::Instance.get();
    auto* rt = ui::RectTransform::Of(button);
    if (correct) {
      // Kept until the quiz closes, where it decides which messages the board gets.
      ansResultStatus = true;
      if (sfx) sfx->PlayOneShotSound(SFXManager::SoundTrack::CorrectAns, false);
      tween::PunchScale(rt, {0.1f, 0.1f, 0.1f}, 0.5f, 0, 0.25f);
      SetSprite(button, correctAnswerHighlightedSprite);
      SetChildText(button, "ImgCircleText", "");
      SetChildActive(button, "smallTickImg", true);
    } else {
      ansResultStatus = false;
      if (sfx) sfx->PlayOneShotSound(SFXManager::SoundTrack::WrongAns, false);
      tween::ShakePosition(rt, 0.5f, 10, 10, 0, true, false);
      SetSprite(button, wrongAnswerHighlightedSprite);
      SetChildText(button, "ImgCircleText", "");
      SetChildActive(button, "smallCrossImg", true);
      ShowCorrectAnswer();
    }
    SetScoreAndSendToClientNetwork(ansResultStatus);
    if (OnSetAnswerState.HasSubscribers()) OnSetAnswerState.Raise(ansResultStatus);
  } else {
    // With no tap, the index is set to the first correct answer, so ShowQuestionExplanation can
    // show that answer's explanation.
    _answerSelectedIndex = -1;
    for (std::size_t i = 0; i < answers.size(); ++i)
      if (answers[i].isCorrect) {
        _answerSelectedIndex = static_cast<int>(i);
        break;
      }
    for (auto& b : answerBtnList) SetButton(b.get(), false, std::nullopt);
    ShowCorrectAnswer();
    SetScoreAndSendToClientNetwork(false);
    if (OnSetAnswerState.HasSubscribers()) OnSetAnswerState.Raise(false);
  }
}

void QuizMngr::QuestionTimeUp() { SelectAnswer(nullptr); }

void QuizMngr::ShowCorrectAnswer() {
  if (!currentAskedQuestion) return;
  for (auto& ref : answerBtnList) {
    GameObject* b = ref.get();
    const ui::Text* t = ChildText(b, "AnswerText");
    if (!t) continue;
    // Compares the full text because the typing shuffled the answers. When a question has several
    // correct answers, every button showing one of them is marked.
    const bool holdsCorrect = std::any_of(currentAskedQuestion->answers.begin(), currentAskedQuestion->answers.end(),
                                          [&](const Answer& a) { return a.isCorrect && a.answer && *a.answer == t->text; });
    if (!holdsCorrect) continue;
    SetChildActive(b, "smallTickImg", true);
    SetSprite(b, correctAnswerHighlightedSprite);
    SetChildText(b, "ImgCircleText", "");
  }
}

void QuizMngr::SetScoreAndSendToClientNetwork(bool correct) {
  const int c = catIDForCatHolderRef;
  User& user = *userInGameDetails;
  if (const Question* q = currentAskedQuestion.get()) {
    int questIndex = -1;
    if (const auto* loader = QuizLoader::Instance.get(); loader && loader->quiz) {
      const auto& list = loader->quiz->questionList;
      for (std::size_t i = 0; i < list.size(); ++i)
        if (&list[i] == q) questIndex = static_cast<int>(i);
    }
    user.answersResponseStats.emplace_back(questIndex, q->categoryID, q->id, q->categoryID, q->categoryName, correct);
  }
  // The category list and the statistics can differ in length, so each is checked against its own
  // size. The user's totals are counted even when both lookups fail.
  Category* category = (c >= 0 && c < static_cast<int>(categoryList.size())) ? &categoryList[static_cast<std::size_t>(c)] : nullptr;
  CategoryStats* entry = (c >= 0 && c < static_cast<int>(user.characterCategoryStats.size()))
                             ? &user.characterCategoryStats[static_cast<std::size_t>(c)]
                             : nullptr;
  if (category) category->categoryScannedCount += 1;
  if (correct) {
    if (category) category->noOfCorrectAnswers += 1;
    if (entry) {
      entry->categoryCorrectAnsCount += 1;
      const int cell = c;  // cells follow the category list
      if (cell >= 0 && cell < static_cast<int>(catgryProgressImages.size()))
        SetChildText(catgryProgressImages[static_cast<std::size_t>(cell)].get(), "questCounterTxt",
                     std::to_string(entry->categoryCorrectAnsCount));
    }
    user.totalCorrectAnswers += 1;
  } else {
    if (auto* timer = timerRef.get()) {
      // Also reached after a time-out, which is scored as a wrong answer.
      timer->questionTimeLeft = 0;
      timer->stopQuestionTimer = true;
    }
    user.totalWrongAnswers += 1;
    if (entry) entry->categoryWrongAnsCount += 1;
  }
  // Every judgement adds one here and one to either the correct or the wrong total, so this grows
  // in step with their sum.
  user.totalAttemptedQuestions += 1;
}

engine::Routine QuizMngr::ShowQuestionExplanation() {
  GameObject* popup = questionExplanationPopupGO.get();
  ui::Text* expText = ChildText(popup, "QuestExpText");
  // Holding the question keeps the answer referenced further down valid across the waits.
  const std::shared_ptr<Question> q = currentAskedQuestion;
  bool haveExplanation = false;
  // The question's own explanation takes precedence: when its flag is set but the text is empty,
  // the answer's explanation is not tried.
  if (q && q->haveQuestionExplanation) {
    co_await engine::Seconds(2);
    if (q->explanation && !q->explanation->empty()) {
      if (expText) expText->text = *q->explanation;
      haveExplanation = true;
    }
  } else if (q && _answerSelectedIndex >= 0 && _answerSelectedIndex < static_cast<int>(q->answers.size()) &&
             q->answers[static_cast<std::size_t>(_answerSelectedIndex)].haveAnswerExplanation) {
    const Answer& a = q->answers[static_cast<std::size_t>(_answerSelectedIndex)];
    co_await engine::Seconds(2);
    if (a.explanation && !a.explanation->empty()) {
      if (expText) expText->text = *a.explanation;
      haveExplanation = true;
    }
  }
  // Fetched again because the popup may have been destroyed during the two-second wait.
  popup = questionExplanationPopupGO.get();
  // With an explanation, the popup opens after 2 seconds, stays for 20 and has 1 more for its
  // pop-down, so the closing routine starts about 23 seconds after the judgement.
  if (haveExplanation) {
    if (popup) popup->SetActive(true);
    co_await engine::Seconds(20);
    // The pop-down runs here, on the quiz, so switching the popup off below cannot cut it short.
    if (auto* p = questionExplanationPopupGO.get())
      if (auto* anim = p->GetComponent<UIAnimController>()) StartRoutine(anim->HidePopupAnim());
    co_await engine::Seconds(1);
  } else if (!(popup && popup->activeSelf())) {
    if (!explanationPopupClosedManually)
      StartRoutine("ResetButtons_CloseQuizCanvasQuestion", ResetButtons_CloseQuizCanvasQuestion());
    co_return;
  }
  if (auto* p = questionExplanationPopupGO.get()) p->SetActive(false);
  if (auto* t = ChildText(questionExplanationPopupGO.get(), "QuestExpText")) t->text.clear();
  if (!explanationPopupClosedManually)
    StartRoutine("ResetButtons_CloseQuizCanvasQuestion", ResetButtons_CloseQuizCanvasQuestion());
}

void QuizMngr::HideQuestionExplanationBtnClick() {
  // The button replaces the rest of ShowQuestionExplanation. That routine is stopped and the flag
  // raised, so the close is not started a second time; ShowQuestion lowers the flag again.
  explanationPopupClosedManually = true;
  StopRoutine("ShowQuestionExplanation");
  if (auto* p = questionExplanationPopupGO.get()) p->SetActive(false);
  if (auto* t = ChildText(questionExplanationPopupGO.get(), "QuestExpText")) t->text.clear();
  StartRoutine("ResetButtons_CloseQuizCanvasQuestion", ResetButtons_CloseQuizCanvasQuestion());
}

engine::Routine QuizMngr::ResetButtons_CloseQuizCanvasQuestion() {
  co_await engine::Seconds(_delay);
  CloseAllQuizProcesses();
}

void QuizMngr::CloseAllQuizProcesses() {
  // Must come before the texts are cleared, or a typing routine could write into a closed quiz.
  StopQuestionRoutines();
  isAllProcessDone = true;
  ActivateQuizCanvas(false);
  for (auto& ref : answerBtnList) {
    GameObject* b = ref.get();
    if (!b) continue;
    b->SetActive(true);
    // The component stays off until the next question's answers are fully typed; interactable is
    // put back on separately.
    SetButton(b, false, true);
    SetSprite(b, answerbtnNormalSprite);
    SetChildActive(b, "smallTickImg", false);
    SetChildActive(b, "smallCrossImg", false);
    SetChildText(b, "AnswerText", "");
  }
  // From here on SelectAnswer accepts a judgement again.
  answerBtnPressed = false;
  // A correct answer restarts the turn timer between the two board steps; anything else, including
  // a time-out or a rejected request, normally takes the other branch.
  if (ansResultStatus) {
    Log::Error("Sending Correct Answer Message");
    TellBoard(BoardStep::HandAnim);
    PublishBus<MSG_ID::CC_SEND_MESSAGE_TO_RESTART_TURN_TIMER>(this);
    TellBoard(BoardStep::HighlightAfterCorrect);
  } else {
    Log::Error("Sending Wrong Answer Message");
    PublishBus<MSG_ID::WRONG_ANSWER_DONT_MOVE>(this, std::string("Wrong Answer"));
    TellBoard(BoardStep::DisableHighlight);
  }
  // Reset only after the branch above has read it. A time-out does not set this flag, so it must
  // already be false when the next question starts.
  ansResultStatus = false;
  // Puts back the sibling order and the letters, which the judgement blanked on the marked
  // buttons.
  ResetShuffledAnswerBtns();
}

}  // namespace zorvik
