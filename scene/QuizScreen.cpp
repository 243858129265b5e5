/*
 * Assembles the quiz scene in code. BuildQuizScreen creates a canvas, lets the area builders fill
 * a QuizCanvasParts record with pointers, then hands those pointers to QuizMngr and hooks the
 * buttons to its methods. The order of the builders matters: the browser layouts read sizes from
 * the question, picture and strip built before them. Manager, loader and sound live on objects
 * outside the canvas, which starts switched off. The BindUIText overloads connect texts of this
 * and other screens to the slots of one shared UITextHolder.
 */
#include "scene/QuizScreen.h"

#include <sstream>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "content/UpdateDataParser.h"
#include "game/loaders/QuizLoader.h"
#include "game/loaders/UITextHolder.h"
#include "game/quiz/PlayerAnswersOngoingStatistics.h"
#include "game/quiz/QuestionTimer.h"
#include "game/quiz/QuizMngr.h"
#include "game/quiz/SFXManager.h"
#include "game/quiz/VoicesCtrl.h"
#include "media/Audio.h"
#include "media/AudioClip.h"
#include "media/ImageCodec.h"
#include "media/VideoPlayer.h"
#include "content/CheckUpdateVideo.h"
#include "presentation/CheckWebGLQuizUI.h"
#include "presentation/UIAnimController.h"
#include "scene/QuizSprites.h"
#include "scene/QuizStyle.h"
#include "scene/Widgets.h"
#include "ui/Canvas.h"
#include "ui/Graphic.h"
#include "ui/Layout.h"
#include "ui/RectTransform.h"
#include "ui/Button.h"
#include "ui/InputField.h"
#include "ui/Text.h"

namespace zorvik {

using engine::GameObject;
namespace qs = quiz_style;
using namespace widgets;

namespace {

// Without the content parser (a scene of the quiz alone), nothing else starts the loads of the built-in bank
// and texts.
class QuizContentStarter : public engine::Component {
 public:
  // The loader and the text holder are tested separately, so a scene with just one of them still
  // starts that one.
  void Start() override {
    if (UpdateDataParser::Instance) return;  // its stored load starts them
    if (auto* loader = QuizLoader::Instance.get()) loader->StartLoad();
    if (auto* holder = UITextHolder::Instance.get()) holder->StartLoad();
  }
};

// Quiz texts keep their markup (questions and answers may carry it) and shrink to fit.
ui::Text* AddText(GameObject* go, int size, ui::Color color, text::TextAnchor align, int minSize = 0) {
  // The text is created empty, so callers with fixed words set them afterwards; minSize goes on to
  // BestFit as given, 0 included.
  return BestFit(Txt(go, "", size, color, align, /*richText=*/true), minSize);
}

// The colour is painted into the sprite and not set on the Image, so a panel changes colour by
// getting another sprite. Width and height choose the sprite; the rect comes from Place or Fill.
// The two need not match exactly, because the sprite is a 9-patch: 868 by 168 paints 26 by 26
// pixels with borders of 12, and the middle stretches.
ui::Image* AddPanel(GameObject* go, ui::Color color, int width, int height) {
  auto* img = go->AddComponent<ui::Image>();
  img->sprite = quiz_sprites::RoundedPanel(color, width, height);
  return img;
}

// Files must be numbered from 1 without gaps, as the loop ends at the first number that has no
// file or whose image fails to load. With 1.png, 2.png and 4.png the result is two sprites and
// 4.png is not looked for. No files at all give an empty vector.
std::vector<std::shared_ptr<media::Sprite>> DefaultCategorySprites() {
  std::vector<std::shared_ptr<media::Sprite>> out;
  for (int code = 1;; ++code) {
    auto path = engine::Resources::FindFile("DefaultData/Categories/" + std::to_string(code) + ".png");
    if (!path) break;
    auto tex = media::LoadImageFile(*path);
    if (!tex) break;
    auto sprite = media::Sprite::FromTexture(tex);
    // The name is the file's number, so the sprite at index 0 is named 1.
    sprite->name = std::to_string(code);
    out.push_back(sprite);
  }
  return out;
}

// Returns the slot names in file order. SceneTextHolder adds one slot per name in that same order.
std::vector<std::string> SlotIdentifiers() {
  std::vector<std::string> ids;
  // A table that cannot be loaded counts as an empty one, which leaves a newly made holder without
  // slots.
  std::istringstream in(engine::Resources::LoadText("Quiz/UITextSlots").value_or(""));
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    // Trailing spaces and carriage returns are gone by now, so a line of blanks counts as empty.
    // Leading spaces are kept: a comment needs # as its very first character, and an indented name
    // would become a slot with the spaces in it.
    if (line.empty() || line[0] == '#') continue;
    ids.push_back(line);
  }
  return ids;
}

// Carries pointers from the builders to BuildQuizScreen and is dropped when that returns; the
// scene objects live on without it. The canvas must be set before a builder runs, since each one
// creates its objects under it.
struct QuizCanvasParts {
  GameObject* canvas = nullptr;
  QuestionTimer* timer = nullptr;
  ui::Text* question = nullptr;
  ui::Image* picture = nullptr;
  GameObject* video = nullptr;
  media::VideoPlayer* player = nullptr;
  GameObject* holder = nullptr;
  // Index i holds the button named i, and likewise cells[i] is Cell i; QuizMngr receives both
  // lists in this order.
  std::vector<GameObject*> buttons;
  std::vector<GameObject*> cells;
  GameObject* popup = nullptr;
  ui::Text* popupTitle = nullptr;
  ui::Text* popupClose = nullptr;
  ui::Button* closeButton = nullptr;
  ui::Button* enlargeButton = nullptr;
  // Texts that share the primary colour: the question, the four answers and the explanation's
  // body. A new text in that colour has to be added here to follow the colour list made in
  // BuildQuizScreen.
  std::vector<ui::Text*> primaryTexts;
};

// Question box across the top with the picture (or video) on its left and the timer on the right.
void BuildQuestionArea(QuizCanvasParts& p) {
  // pic is both the height of the box and the width kept free on its left for the picture; timerW
  // is the width kept free on its right.
  const float top = qs::kMargin, pic = 300, timerW = 240;
  auto* box = GameObject::Create("QuestionBox", p.canvas);
  Place(box, {0, 1}, {1, 1}, {0, -top}, {-2 * qs::kMargin, pic}, {0.5f, 1});
  // The box takes no raycasts, so it is not a tap target itself; the picture inside it is.
  AddPanel(box, qs::kPanel, 1824, 300)->raycastTarget = false;

  auto* picture = GameObject::Create("QuestionImage", box);
  Place(picture, {0, 0.5f}, {0, 0.5f}, {pic / 2, 0}, {pic - 24, pic - 24});
  p.picture = picture->AddComponent<ui::Image>();
  p.picture->preserveAspect = true;
  p.enlargeButton = picture->AddComponent<ui::Button>();
  p.enlargeButton->targetGraphic = p.picture;

  // The video view has the same rect as the picture, 276 square, so either one can fill the spot.
  // It starts switched off, which leaves the picture showing.
  p.video = GameObject::Create("QuizVideoView", box);
  Place(p.video, {0, 0.5f}, {0, 0.5f}, {pic / 2, 0}, {pic - 24, pic - 24});
  auto* screen = p.video->AddComponent<ui::RawImage>();
  screen->raycastTarget = false;
  auto* playerGo = GameObject::Create("QuizVideoPlayer", p.video);
  p.player = playerGo->AddComponent<media::VideoPlayer>();
  // The texture is handed over once, here, so the view shows whatever the player draws into that
  // same texture object.
  screen->texture = p.player->texture();
  playerGo->AddComponent<CheckUpdateVideo>();
  p.video->SetActive(false);

  auto* q = GameObject::Create("QuestionText", box);
  // The text stretches with the box, less 300 + 240 + 2 * 24 = 588, and moves right by (300 - 240)
  // / 2 = 30. In a box 1824 wide it is 1236 wide and runs from 324 to 1560, which leaves a gap of
  // 24 to the picture's area and to the timer's.
  Place(q, {0, 0}, {1, 1}, {(pic - timerW) / 2, 0}, {-(pic + timerW + 2 * qs::kGap), -48});
  p.question = AddText(q, qs::kQuestion, qs::kTextPrimary, text::TextAnchor::MiddleCenter, qs::kQuestionMin);
  p.primaryTexts.push_back(p.question);

  auto* timer = GameObject::Create("TimerText", box);
  Place(timer, {1, 0.5f}, {1, 0.5f}, {-timerW / 2, 0}, {timerW, 100});
  auto* timerText = AddText(timer, qs::kTimer, qs::kTextHighlight, text::TextAnchor::MiddleCenter);
  timerText->fontStyle = text::FontStyle::Bold;
  timerText->text = "00:20";
  // The timer component sits on the canvas and not on its text, so it is switched off together
  // with the whole quiz screen.
  p.timer = p.canvas->AddComponent<QuestionTimer>();
  p.timer->questionTimerText = timerText;
}

// Four answer buttons in a 2x2 grid, each placed by its name so reordering siblings never moves them.
void BuildAnswers(QuizCanvasParts& p) {
  p.holder = GameObject::Create("AnswerHolder", p.canvas);
  // Halves of the holder's width, so the grid narrows with the screen (4:3 included).
  Place(p.holder, {0, 0.5f}, {1, 0.5f}, {0, -10}, {-2 * (qs::kMargin + 24), 372});
  // Two rows of 168 with 36 between them have their centres at 102 and -102 and their outer edges
  // at 186 and -186, which is exactly the holder's height of 372. A change of h needs a change of
  // that height too.
  const float h = 168;
  static const char* kLetters[] = {"A", "B", "C", "D"};
  for (int i = 0; i < 4; ++i) {
    auto* b = GameObject::Create(std::to_string(i), p.holder);
    // Even indexes go left and odd ones right, with 0 and 1 in the upper row: button 2 gets left 0
    // and y -102. Each button is 24 narrower than its half, which leaves 24 between the columns
    // and 12 at either outer side.
    const float left = (i % 2 == 0) ? 0.0f : 0.5f;
    const float y = (i < 2) ? (h / 2 + 18) : -(h / 2 + 18);
    Place(b, {left, 0.5f}, {left + 0.5f, 0.5f}, {0, y}, {-qs::kGap, h});
    auto* img = AddPanel(b, qs::kAnswerNormal, 868, 168);
    auto* button = b->AddComponent<ui::Button>();
    button->targetGraphic = img;

    auto* badge = GameObject::Create("LetterBadge", b);
    Place(badge, {0, 0.5f}, {0, 0.5f}, {64, 0}, {80, 80});
    auto* badgeImg = badge->AddComponent<ui::Image>();
    badgeImg->sprite = quiz_sprites::Disc(qs::kButtonPrimary);
    badgeImg->raycastTarget = false;

    // The letter has the same rect as the disc, so the two must be moved together.
    auto* letter = GameObject::Create("ImgCircleText", b);
    Place(letter, {0, 0.5f}, {0, 0.5f}, {64, 0}, {80, 80});
    Txt(letter, kLetters[i], qs::kButton, qs::kButtonPrimaryText, text::TextAnchor::MiddleCenter, /*richText=*/true);
    letter->GetComponent<ui::Text>()->fontStyle = text::FontStyle::Bold;

    auto* answer = GameObject::Create("AnswerText", b);
    // The offset of 12 and the width reduction of 232 give insets of 128 on the left and 104 on
    // the right. The disc ends at 64 + 40 = 104 and the marks begin 56 + 32 = 88 from the right
    // edge, so a long answer runs into neither.
    Place(answer, {0, 0}, {1, 1}, {12, 0}, {-(128 + 104), -24});
    p.primaryTexts.push_back(AddText(answer, qs::kAnswer, qs::kTextPrimary, text::TextAnchor::MiddleLeft, qs::kAnswerMin));

    // Tick and cross share one spot and both start switched off. They are children found by name,
    // so the names have to stay as they are for code that looks them up.
    for (const char* mark : {"smallTickImg", "smallCrossImg"}) {
      auto* m = GameObject::Create(mark, b);
      Place(m, {1, 0.5f}, {1, 0.5f}, {-56, 0}, {64, 64});
      auto* mi = m->AddComponent<ui::Image>();
      mi->sprite = std::string(mark) == "smallTickImg" ? quiz_sprites::Tick() : quiz_sprites::Cross();
      mi->raycastTarget = false;
      m->SetActive(false);
    }
    p.buttons.push_back(b);
  }
}

// The category progress strip along the bottom: one cell per category (extra cells are switched off).
void BuildProgressStrip(QuizCanvasParts& p) {
  auto* strip = GameObject::Create("CategoryProgress", p.canvas);
  // Its counters' badges reach 20 below the cells: the strip stands clear of the voice menu's row.
  Place(strip, {0, 0}, {1, 0}, {0, qs::kVoiceRowTop + 6}, {-2 * qs::kMargin, 150}, {0.5f, 0});
  auto* grid = strip->AddComponent<ui::GridLayoutGroup>();
  // Eight cells take 8 * 100 + 7 * 40 = 1080 in one row; with fewer active cells the row stays
  // centred.
  grid->cellSize = {100, 100};
  grid->spacing = {40, 0};
  grid->childAlignment = text::TextAnchor::MiddleCenter;
  grid->constraint = ui::GridLayoutGroup::Constraint::FixedRowCount;
  grid->constraintCount = 1;
  for (int i = 0; i < 8; ++i) {
    auto* cell = GameObject::Create("Cell" + std::to_string(i), strip);
    // The grid sets position and size of the cells, so a cell gets a rect here but no Place call.
    ui::RectTransform::Of(cell);
    auto* pic = GameObject::Create("characterImg", cell);
    Fill(pic);
    auto* img = pic->AddComponent<ui::Image>();
    img->preserveAspect = true;
    img->raycastTarget = false;
    auto* badge = GameObject::Create("CounterBadge", cell);
    // The badge's centre lies 6 inside the corner and its half size is 26, so it sticks out by 20.
    // The grid's spacing of 40 leaves another 20 before the next picture.
    Place(badge, {1, 0}, {1, 0}, {-6, 6}, {52, 52});
    badge->AddComponent<ui::Image>()->sprite = quiz_sprites::Disc(qs::kButtonPrimary);
    badge->GetComponent<ui::Image>()->raycastTarget = false;
    auto* count = GameObject::Create("questCounterTxt", cell);
    Place(count, {1, 0}, {1, 0}, {-6, 6}, {52, 52});
    Txt(count, "0", qs::kSmall, qs::kButtonPrimaryText, text::TextAnchor::MiddleCenter, /*richText=*/true);
    count->GetComponent<ui::Text>()->fontStyle = text::FontStyle::Bold;
    p.cells.push_back(cell);
  }
}

// The popup object itself is the scrim over the whole canvas. Title, body and button are children
// of the popup and not of Panel, so moving or resizing Panel does not carry them along.
void BuildExplanationPopup(QuizCanvasParts& p) {
  p.popup = GameObject::Create("QuestionExplanationPopup", p.canvas);
  Fill(p.popup);
  p.popup->AddComponent<ui::Image>()->color = qs::kScrim;
  auto* panel = GameObject::Create("Panel", p.popup);
  Place(panel, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1280, 640});
  AddPanel(panel, qs::kPopup, 1280, 640);
  auto* title = GameObject::Create("Title", p.popup);
  Place(title, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 240}, {1200, 80});
  p.popupTitle = AddText(title, qs::kHeading, qs::kTextHighlight, text::TextAnchor::MiddleCenter);
  p.popupTitle->text = "Did you know?";
  auto* body = GameObject::Create("QuestExpText", p.popup);
  Place(body, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 10}, {1160, 360});
  // The body joins the primary colour list. The title goes into the highlight list later, and the
  // button's label into neither, so it keeps the colour given here.
  p.primaryTexts.push_back(AddText(body, qs::kBody, qs::kTextPrimary, text::TextAnchor::MiddleCenter, qs::kSmall));
  auto* close = GameObject::Create("CloseButton", p.popup);
  Place(close, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -250}, {360, qs::kButtonHeight});
  auto* closeImg = AddPanel(close, qs::kButtonPrimary, 360, 88);
  p.closeButton = close->AddComponent<ui::Button>();
  p.closeButton->targetGraphic = closeImg;
  auto* closeText = GameObject::Create("Text", close);
  Fill(closeText);
  p.popupClose = AddText(closeText, qs::kButton, qs::kButtonPrimaryText, text::TextAnchor::MiddleCenter);
  p.popupClose->text = "Close";
  p.popup->AddComponent<UIAnimController>();  // pops up when shown, pops down before the quiz closes it
  p.popup->SetActive(false);
}

void BuildSound(GameObject* parentless) {
  (void)parentless;
  // The sound objects have no parent, so switching the quiz canvas off does not switch them off.
  auto* go = GameObject::Create("SFXManager");
  auto* sfx = go->AddComponent<SFXManager>();
  sfx->quizbgSFX = Clip("quiz_bg.ogg");
  sfx->bonusbgSFX = Clip("bonus_bg.ogg");
  sfx->registerBtnSFX = Clip("registration_button.wav");
  sfx->scanSFX = Clip("image_scan.wav");
  sfx->correctAnsSFX = Clip("correct_answer.wav");
  sfx->wrongAnsSFX = Clip("wrong_answer.wav");
  sfx->multiplierSFX = Clip("multiplier.wav");
  sfx->defaultBtnSFX = Clip("button_click.wav");
  auto* bg = GameObject::Create("BgAudioSource", go)->AddComponent<media::AudioSource>();
  // The background source is the only one set to loop; the other two play clicks and voices.
  bg->loop = true;
  auto* btns = GameObject::Create("BtnsAudioSource", go)->AddComponent<media::AudioSource>();
  auto* voices = GameObject::Create("VoicesAudioSource", go)->AddComponent<media::AudioSource>();
  sfx->bgAudioSource = bg;
  sfx->btnsAudioSource = btns;
  sfx->voicesAudioSource = voices;
  sfx->musicOnSprite = quiz_sprites::Music(true);
  sfx->musicOffSprite = quiz_sprites::Music(false);

  // The in-game music switch; the lobby shows it once a room is joined. It sits in the free corner of the
  // board's side panel: in the board's bottom-left corner it would cover a pin on the first block.
  auto* canvas = ScreenCanvas("MusicSwitchCanvas", 30);
  // The switch has a canvas of its own and can therefore be shown while the quiz canvas is off.
  auto* holder = GameObject::Create("MusicSwitch", canvas);
  Place(holder, {1, 0}, {1, 0}, {-(qs::kMargin + 96), qs::kMargin + 96}, {96, 96});
  AddPanel(holder, qs::kPanel, 96, 96);
  auto* icon = GameObject::Create("MusicSwitchImg", holder);
  Fill(icon, 12);
  auto* iconImg = icon->AddComponent<ui::Image>();
  iconImg->sprite = sfx->musicOnSprite;
  auto* button = icon->AddComponent<ui::Button>();
  button->targetGraphic = iconImg;
  button->onClick.AddListener(sfx, [sfx] { sfx->BgMusicAudioSourceActivationBtn(); });
  // This is the same Image the button uses, given to the sound manager together with both sprites
  // so that it can show the current state. It starts with the "on" sprite.
  sfx->bgMusicChangeBtn_Ingame = iconImg;
  // The holder is switched off and its canvas is not, so turning the holder on is enough to show
  // the switch.
  holder->SetActive(false);

  auto* voicesCtrl = GameObject::Create("VoicesCtrl")->AddComponent<VoicesCtrl>();
  // The voice-over plays through the same source the sound manager holds as voicesAudioSource, so
  // both act on one and the same playback.
  voicesCtrl->audioSource = voices;
}

}  // namespace

namespace {

// A screen that names a slot the table lacks would keep its built-in words in every language.
bool NoSlot(std::string_view identifier) {
  // Returning false lets the callers log and fail in a single statement.
  engine::Log::Error("No interface-text slot \"" + std::string(identifier) + "\"");
  return false;
}

// Inactive objects are searched too, so a holder that is switched off is reused and no second one
// appears with part of the texts.
UITextHolder* SceneTextHolder() {
  if (auto* holder = engine::FindObjectOfType<UITextHolder>(true)) return holder;
  auto* holder = GameObject::Create("UITextHolder")->AddComponent<UITextHolder>();
  // The slots have to exist before the holder is returned, because BindUIText looks its identifier
  // up straight away.
  for (const std::string& id : SlotIdentifiers()) holder->allText.push_back(UITextField{id, {}, {}});
  return holder;
}

}  // namespace

// The holder is fetched before the null test, so even a call with a null text creates it. A null
// text fails silently, an unknown slot fails with a log entry. Several texts may share one slot,
// as each call appends; binding the same text twice lists it twice.
bool BindUIText(std::string_view identifier, ui::Text* text) {
  auto* holder = SceneTextHolder();
  if (!text) return false;
  const int i = holder->IndexOf(identifier);
  if (i < 0) return NoSlot(identifier);
  holder->allText[static_cast<std::size_t>(i)].textComponent.emplace_back(text);
  return true;
}

// Works like the overload for ui::Text but fills the slot's separate list of rich texts, so one
// slot can serve both kinds.
bool BindUIText(std::string_view identifier, ui::RichText* text) {
  auto* holder = SceneTextHolder();
  if (!text) return false;
  const int i = holder->IndexOf(identifier);
  if (i < 0) return NoSlot(identifier);
  holder->allText[static_cast<std::size_t>(i)].richTextComponent.emplace_back(text);
  return true;
}

// A null button, a missing child named Text or a child without a ui::Text gives false without a
// log entry. The smallest size is two thirds of the label's current size in whole numbers, so 32
// may shrink to 21; set the font size before binding.
bool BindUIText(std::string_view identifier, ui::Button* button) {
  GameObject* label = button ? button->gameObject()->FindChild("Text") : nullptr;
  ui::Text* text = label ? label->GetComponent<ui::Text>() : nullptr;
  // Another language's words may be longer than the button: they shrink to fit it.
  return text && BindUIText(identifier, widgets::BestFit(text, text->fontSize * 2 / 3));
}

// The placeholder is bound, not what the player types. If it is not a ui::Text the cast gives
// null, and the overload for texts returns false.
bool BindUIText(std::string_view identifier, ui::InputField* field) {
  return field && BindUIText(identifier, dynamic_cast<ui::Text*>(field->placeholder.get()));
}

// The browser page's two quiz layouts: landscape is the desktop layout as built, portrait (a phone's page)
// a larger picture, a narrower question and the progress strip in two rows.
void BuildBrowserLayouts(QuizCanvasParts& p) {
  // Needs the question, picture, strip and at least one cell, so it has to run after their
  // builders.
  auto* view = GameObject::Create("QuizWebGLView")->AddComponent<CheckWebGLQuizUI>();
  auto* questionRt = ui::RectTransform::Of(p.question->gameObject());
  auto* strip = p.canvas->FindChild("CategoryProgress")->GetComponent<ui::GridLayoutGroup>();
  view->questionTextBoxHolder = questionRt;
  view->questionImgBoxHolder = ui::RectTransform::Of(p.picture->gameObject());
  view->characterProgressGridHolder = strip;
  // The cells are built alike, so the first one's counter gives the size for all.
  auto* counter = ui::RectTransform::Of(p.cells.front()->FindChild("questCounterTxt"));
  // Values come from the objects as they stand now, so applying the landscape entry brings back
  // the built layout. A size changed in a builder carries over without an edit here.
  auto layout = [&](webGLScreenOrientationTypes o, ui::Vector2 question, float picture, int rows) {
    WebGLQuizScreenUIData d;
    d.orientationType = o;
    d.questionTxtboxWidthHeight = question;
    d.questionImageHolderScale = {picture, picture, 1};
    CharacterProgressData& c = d.characterProgressGridDetails;
    c.charVisitCountTxtFontSize = qs::kSmall;
    c.characterImgLocalScale = {1, 1, 1};
    c.charVisitTxtboxWidthHeight = counter->sizeDelta;
    c.gridDetails.padding = PaddingDetails{strip->padding.left, strip->padding.right, strip->padding.top,
                                           strip->padding.bottom};
    c.gridDetails.cellSize = strip->cellSize;
    // Two rows use a tighter spacing: four cells across then take 4 * 100 + 3 * 24 = 472.
    c.gridDetails.cellSpacing = rows == 1 ? strip->spacing : ui::Vector2{24, 8};
    c.gridDetails.gridConstraintCount = rows;
    return d;
  };
  // The question's sizeDelta is relative to its box, so adding -120 turns -588 into -708 and
  // narrows the text by 120. The picture grows from 276 to 276 * 1.25 = 345.
  view->quizScreenSetting = {
      layout(webGLScreenOrientationTypes::Landscape, questionRt->sizeDelta, 1.0f, 1),
      layout(webGLScreenOrientationTypes::Portrait, questionRt->sizeDelta + ui::Vector2{-120, 0}, 1.25f, 2)};
}

void BuildQuizScreen() {
  QuizCanvasParts p;
  p.canvas = ScreenCanvas("QuizCanvas", 20);
  auto* bg = GameObject::Create("Background", p.canvas);
  Fill(bg);
  bg->AddComponent<ui::Image>()->color = qs::kBackground;  // also keeps taps off the board below
  BuildQuestionArea(p);
  BuildAnswers(p);
  BuildProgressStrip(p);
  BuildExplanationPopup(p);
  BuildBrowserLayouts(p);
  // Switched off once everything under it is built; the manager gets the canvas to show it when a
  // quiz begins.
  p.canvas->SetActive(false);

  // The manager is not a child of the canvas, so it stays active while the quiz screen is hidden.
  auto* quizGo = GameObject::Create("QuizManager");
  auto* quiz = quizGo->AddComponent<QuizMngr>();
  quiz->timerRef = p.timer;
  quiz->quizCanvas = p.canvas;
  quiz->questionExplanationPopupGO = p.popup;
  quiz->questTxtBox = p.question;
  for (auto* c : p.cells) quiz->catgryProgressImages.emplace_back(c);
  for (auto* b : p.buttons) quiz->answerBtnList.emplace_back(b);
  quiz->questionImage = p.picture;
  quiz->defaultQuestionSprite = quiz_sprites::RoundedPanel(qs::kAnswerNormal, 276, 276);
  // Colour and size equal those used in BuildAnswers, so the sprite cache returns the very sprite
  // the buttons already show.
  quiz->answerbtnNormalSprite = quiz_sprites::RoundedPanel(qs::kAnswerNormal, 868, 168);
  quiz->answerbtnHighlightedSprite = quiz_sprites::RoundedPanel(qs::kButtonPrimary, 868, 168);
  quiz->wrongAnswerHighlightedSprite = quiz_sprites::RoundedPanel(qs::kAnswerWrong, 868, 168);
  quiz->correctAnswerHighlightedSprite = quiz_sprites::RoundedPanel(qs::kAnswerCorrect, 868, 168);
  quiz->quizVideoViewer = p.video;
  quiz->_quizMediaPlayer = p.player;
  quiz->answerButtonHolder = p.holder;
  // The button's own object is passed along, so the handler can tell which of the four was chosen.
  for (auto* b : p.buttons)
    b->GetComponent<ui::Button>()->onClick.AddListener(quiz, [quiz, b] { quiz->SelectAnswer(b); });
  p.closeButton->onClick.AddListener(quiz, [quiz] { quiz->HideQuestionExplanationBtnClick(); });
  p.enlargeButton->onClick.AddListener(quiz, [quiz] { quiz->EnlargeQuestionImage(); });

  auto* loader = GameObject::Create("QuizLoader")->AddComponent<QuizLoader>();
  loader->defaultCategoryData = DefaultCategorySprites();

  SceneTextHolder();
  BindUIText("quizExplanationTitleTxt", p.popupTitle);
  BindUIText("quizExplanationCloseTxt", p.popupClose);

  // The two colour lists repeat the colours the texts were built with, so applying them unchanged
  // alters nothing. They are filled before the assignment below because that copies them; a text
  // added to primary or highlight afterwards would not reach the holder.
  auto* colors = GameObject::Create("TextColorsHolder")->AddComponent<TextColorsHolder>();
  TextColorListDetail primary{"QuizPrimary", qs::kTextPrimary, {}};
  for (auto* t : p.primaryTexts) primary.textFields.emplace_back(t);
  TextColorListDetail highlight{"QuizHighlight", qs::kTextHighlight, {}};
  highlight.textFields.emplace_back(p.timer->questionTimerText.get());
  highlight.textFields.emplace_back(p.popupTitle);
  colors->textFieldsList = {primary, highlight};

  BuildSound(nullptr);
  GameObject::Create("PlayerAnswersOngoingStatistics")->AddComponent<PlayerAnswersOngoingStatistics>();
  GameObject::Create("QuizContentStarter")->AddComponent<QuizContentStarter>();
}

}  // namespace zorvik
