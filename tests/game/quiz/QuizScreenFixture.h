/*
 * Builds the quiz screen for a test over a five-question bank and steps the clock until the loader
 * has filled the categories, then publishes a blank user so that statistics exist. From there a
 * test asks a question by its code, steps frames and reads the buttons. Requests reach the screen
 * through the message broker, and the outcome comes back as bus messages that the recorder stamps
 * with engine time. The button helpers read the live scene, so they need a screen that is already
 * built.
 */
#pragma once
// The real quiz screen in a scene of its own, over a small question bank, with a bus recorder.
#include <memory>
#include <string>
#include <vector>

#include "core/Bus.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "game/loaders/QuizLoader.h"
#include "game/quiz/QuestionTimer.h"
#include "game/quiz/QuizMngr.h"
#include "game/quiz/SFXManager.h"
#include "game/quiz/QuizTestEnv.h"
#include "json/Json.h"
#include "rx/MessageBroker.h"
#include "scene/QuizScreen.h"
#include "support/SceneDriver.h"
#include "ui/Button.h"

namespace quiz_test {

using namespace zorvik;

struct BusEntry {
  MSG_ID id;
  double time;
  std::string text;
};

class BusRecorder : public engine::Component {
 public:
  std::vector<BusEntry> seen;
  void Awake() override {
    SubscribeBus(this, BusHandlers()
                           .OnMessage(MSG_ID::WRONG_ANSWER_DONT_MOVE,
                                      [this](const RXMsg& m) {
                                        // A payload that is not a string is recorded as empty text
                                        // instead of being dropped.
                                        auto t = m.data().As<std::string>();
                                        seen.push_back({m.msgID(), engine::Time::timeAsDouble(), t ? *t : ""});
                                      })
                           .OnMessage(MSG_ID::CC_SEND_MESSAGE_TO_RESTART_TURN_TIMER, [this](const RXMsg& m) {
                             seen.push_back({m.msgID(), engine::Time::timeAsDouble(), ""});
                           }));
  }
};

// A null text leaves the answer unset, while "" sets an empty one. The explanation flag follows
// the pointer.
inline Answer A(const char* text, bool correct = false, const char* explanation = nullptr) {
  Answer a;
  if (text) a.answer = text;
  a.isCorrect = correct;
  a.haveAnswerExplanation = explanation != nullptr;
  if (explanation) a.explanation = explanation;
  return a;
}

// The explanation flag and text are separate arguments, so a question can carry the flag with an
// empty text. Code 3 gives id 301, category id 13 and category code "3".
inline Question Q(int code, const std::string& text, std::vector<Answer> answers, bool haveExplanation = false,
                  const char* explanation = nullptr) {
  Question q;
  q.id = code * 100 + 1;
  q.question = text;
  q.categoryID = 10 + code;
  q.categoryName = "Category " + std::to_string(code);
  q.typeIndex = code;
  q.catgryCode = std::to_string(code);
  q.answers = std::move(answers);
  q.haveQuestionExplanation = haveExplanation;
  if (explanation) q.explanation = explanation;
  return q;
}

// Code 1: plain; 2: duplicate answer texts; 3: question explanation; 4: explanation flag with no text;
// 5: the correct answer carries an explanation.
inline Quiz FixtureBank() {
  Quiz quiz;
  quiz.questionList = {
      Q(1, "Which one is third?", {A("Alpha"), A("Bravo"), A("Charlie", true), A("Delta Echo")}),
      Q(2, "Which Same is right?", {A("Same"), A("Same", true), A("Other"), A("Another")}),
      Q(3, "Why?", {A("Yes", true), A("No"), A("Maybe"), A("Never")}, true, "Because."),
      Q(4, "Flag only?", {A("One", true), A("Two"), A("Three"), A("Four")}, true, ""),
      Q(5, "Answer note?", {A("Right", true, "This is why."), A("Wrong"), A("Worse"), A("Worst")}),
  };
  return quiz;
}

class QuizScreenTest : public QuizEnv {
 protected:
  void SetUp() override {
    QuizEnv::SetUp();
    // Set after the base set-up, which resets the engine, and before the clock runs, because the
    // loader turns to this bank once its wait ends.
    engine::Resources::OverrideText("DefaultData/DefaultQuestions", json::Write(FixtureBank(), json::Layout::Indented));
    engine::SceneManager::RegisterScene("QuizScreenTest", [] {
      BuildQuizScreen();
      engine::GameObject::Create("BusRecorder")->AddComponent<BusRecorder>();
    });
    ASSERT_TRUE(engine::SceneManager::BuildSceneNow("QuizScreenTest"));
    quiz = QuizMngr::Instance.get();
    ASSERT_NE(quiz, nullptr);
    recorder = engine::FindObjectOfType<BusRecorder>();
    driver.Step(1.2);  // the loader's one-second wait, then the built-in (fixture) bank
    ASSERT_EQ(quiz->categoryList.size(), 5u);
    // Published once the five categories exist, so the user gets one statistics entry for each of
    // them.
    rx::MessageBroker::Default().Publish(RXMsg::Create(MSG_ID::SET_USER_STATS_ATSTART, std::make_shared<User>()));
    ASSERT_EQ(quiz->userInGameDetails->characterCategoryStats.size(), 5u);
  }
  void TearDown() override {
    engine::Resources::ClearOverrides();
    QuizEnv::TearDown();
  }
  // The position is zero-based while codes start at one: Ask(3) sends position 2 with code 3. The
  // tests measure typing and timer from askedAt.
  void Ask(int code) {
    auto q = std::make_shared<QuestionRecvFormat>();
    q->categoryID = code - 1;
    q->categoryCode = code;
    rx::MessageBroker::Default().Publish(RXMsg::Create(MSG_ID::SEND_SELECTED_QUESTION_DETAILS, q));
    askedAt = engine::Time::timeAsDouble();
  }

 public:
  static engine::GameObject* Button(int i) {
    return support::SceneDriver::Find("QuizCanvas/AnswerHolder/" + std::to_string(i));
  }
  static std::string AnswerText(int i) { return Button(i)->FindChild("AnswerText")->GetComponent<ui::Text>()->text; }
  static bool ButtonOn(int i) { return Button(i)->GetComponent<ui::Button>()->enabled(); }
  static bool Mark(int i, const char* name) { return Button(i)->FindChild(name)->activeSelf(); }
  // The button showing `text` (-1 when none).
  static int ButtonWith(const std::string& text) {
    for (int i = 0; i < 4; ++i)
      if (AnswerText(i) == text) return i;
    return -1;
  }
 protected:
  // The shuffled answers are typed (the stored-order ones stand in the buttons at first).
  bool TypingDone(const std::vector<std::string>& answers) {
    // The 0.3 s passes the 0.25 s before typing starts. Duplicate texts find the same button
    // twice, so the enabled check on each index is what covers the other one.
    if (engine::Time::timeAsDouble() - askedAt < 0.3) return false;
    for (int i = 0; i < static_cast<int>(answers.size()); ++i)
      if (ButtonWith(answers[static_cast<std::size_t>(i)]) < 0 || !ButtonOn(i)) return false;
    return true;
  }
  QuizMngr* quiz = nullptr;
  BusRecorder* recorder = nullptr;
  // One frame is 1/60 s; frame counts and tolerances in the tests rest on it.
  support::SceneDriver driver{1.0 / 60.0};
  double askedAt = 0;
};

}  // namespace quiz_test
