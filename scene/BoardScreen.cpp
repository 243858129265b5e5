// The board screen. Built switched off: the board set-up switches the holder and the canvas on.
#include "scene/BoardScreen.h"

#include <cmath>
#include <numbers>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Templates.h"
#include "game/board/ClientManager.h"
#include "game/board/Game.h"
#include "game/board/Kill.h"
#include "game/board/Manager.h"
#include "game/board/Player.h"
#include "game/board/PlayerTurnTimer.h"
#include "game/board/Win.h"
#include "media/Audio.h"
#include "net/realtime/Network.h"
#include "online/ServerManager.h"
#include "presentation/PresentationSeams.h"
#include "scene/BoardStyle.h"
#include "ui/Animator.h"
#include "ui/Canvas.h"
#include "ui/Layout.h"
#include "ui/Button.h"
#include "ui/ScrollRect.h"
#include "ui/Text.h"

namespace zorvik {
namespace {

namespace st = board_style;
namespace sp = board_sprites;
using engine::GameObject;

constexpr const char* kPinTemplate = "PlayerPin";
constexpr const char* kLeaderboardRow = "LeaderboardRow";
constexpr const char* kPlayerListRow = "PlayerListRow";

GameObject* Node(const std::string& name, GameObject* parent, ui::Vector2 pos, ui::Vector2 size) {
  auto* go = GameObject::Create(name, parent);
  auto* rt = go->AddComponent<ui::RectTransform>();
  rt->anchoredPosition = pos;
  rt->sizeDelta = size;
  return go;
}

GameObject* Stretched(const std::string& name, GameObject* parent) {
  auto* go = GameObject::Create(name, parent);
  auto* rt = go->AddComponent<ui::RectTransform>();
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 1};
  rt->sizeDelta = {0, 0};
  return go;
}

ui::Image* Img(GameObject* go, ui::Color color, std::shared_ptr<media::Sprite> sprite = nullptr, bool hit = false) {
  auto* img = go->AddComponent<ui::Image>();
  img->color = color;
  img->sprite = std::move(sprite);
  img->raycastTarget = hit;
  return img;
}

ui::Text* Txt(GameObject* go, const std::string& s, int size, ui::Color color,
              ui::TextAnchor align = ui::TextAnchor::MiddleCenter) {
  auto* t = go->AddComponent<ui::Text>();
  t->text = s;
  t->fontSize = size;
  t->color = color;
  t->alignment = align;
  t->raycastTarget = false;
  return t;
}

ui::Image* RoundedPanel(GameObject* go, ui::Color color) {
  return Img(go, color, sp::RoundedRect(96, 14), true);
}

ui::Button* MakeButton(const std::string& name, GameObject* parent, ui::Vector2 pos, float width,
                       const std::string& label, bool primary) {
  auto* go = Node(name, parent, pos, {width, st::kButtonHeight});
  auto* img = RoundedPanel(go, primary ? st::kButtonPrimary : st::kButtonSecondary);
  auto* button = go->AddComponent<ui::Button>();
  button->targetGraphic = img;
  Txt(Stretched("Text", go), label, st::kButton, primary ? st::kButtonPrimaryText : st::kTextPrimary);
  return button;
}

// A popup: a scrim over the screen and a panel in the middle.
GameObject* Popup(const std::string& name, GameObject* parent, ui::Vector2 size, GameObject** panelOut) {
  auto* root = Stretched(name, parent);
  Img(root, st::kScrim, nullptr, true);
  auto* panel = Node("Panel", root, {0, 0}, size);
  Img(panel, st::kPopup, nullptr, true);
  *panelOut = panel;
  return root;
}

std::shared_ptr<media::AudioClip> Clip(const std::string& file) {
  auto path = engine::Resources::FindFile("Sounds/" + file);
  if (!path) return nullptr;
  return media::AudioClip::LoadFile(*path);
}

media::AudioSource* Source(GameObject* parent, const std::string& name, const std::string& file) {
  auto* go = GameObject::Create(name, parent);
  auto* src = go->AddComponent<media::AudioSource>();
  src->clip = Clip(file);
  return src;
}

ui::Vector2 BlockCenter(int position, int side) {
  const int row = (position - 1) / side;
  int col = (position - 1) % side;
  if (row % 2 == 1) col = side - 1 - col;
  const float cell = st::kBoardSize / side;
  return {-st::kBoardSize / 2 + cell / 2 + col * cell, -st::kBoardSize / 2 + cell / 2 + row * cell};
}

// A sprite stretched from one block's centre to another's, head at `from`.
void DrawJump(GameObject* parent, const JumpSpec& j, int side, int index) {
  const ui::Vector2 a = BlockCenter(j.from, side), b = BlockCenter(j.to, side);
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float length = std::hypot(dx, dy);
  const bool ladder = j.style == JumpType::Ladder;
  auto* go = Node((ladder ? "Ladder_" : "Snake_") + std::to_string(j.from) + "_" + std::to_string(j.to), parent,
                  {(a.x + b.x) / 2, (a.y + b.y) / 2}, {ladder ? 44.0f : 52.0f, length});
  // The sprite's top is its head: turn it so the top points at `from`.
  const float angle = std::atan2(-dy, -dx) * 180.0f / std::numbers::pi_v<float> - 90.0f;
  ui::RectTransform::Of(go)->localEulerAngles = {0, 0, angle};
  Img(go, {1, 1, 1, ladder ? 1.0f : 0.92f}, ladder ? sp::Ladder() : sp::Snake(index % 2 == 1));
}

void RegisterPinTemplate() {
  engine::RegisterTemplate(kPinTemplate, [](GameObject& root) {
    root.SetTag("PlayerPin");
    root.AddComponent<ui::RectTransform>()->sizeDelta = {72, 72};
    auto* pin = Node("P0", &root, {0, 0}, {60, 60});
    auto* body = Img(pin, {1, 1, 1, 1}, sp::Circle(96), true);
    auto* button = pin->AddComponent<ui::Button>();
    button->targetGraphic = body;
    auto* details = pin->AddComponent<PinButtonDetails>();
    auto* ring = Node("highlighter", pin, {0, 0}, {88, 88});
    Img(ring, st::kTextHighlight, sp::Ring(128, 14));
    ring->SetActive(false);
    auto* hand = Node("handPointer", pin, {0, 70}, {56, 56});
    Img(hand, {1, 1, 1, 1}, sp::Pointer());
    hand->SetActive(false);
    auto* filler = Node("RingFiller", pin, {0, 0}, {38, 38});
    details->ringInsideFillerImg = Img(filler, st::kPinFallback[0], sp::Circle(64));
  });
}

void RegisterRowTemplates() {
  engine::RegisterTemplate(kLeaderboardRow, [](GameObject& root) {
    root.AddComponent<ui::RectTransform>()->sizeDelta = {760, 80};
    RoundedPanel(&root, st::kPanel)->raycastTarget = false;
    auto* name = Node("PlayerNameTxt", &root, {-120, 0}, {460, 70});
    Txt(name, "", st::kBody, st::kTextPrimary, ui::TextAnchor::MiddleLeft);
    auto* score = Node("PlayerScoreTxt", &root, {250, 0}, {200, 70});
    Txt(score, "", st::kBody, st::kTextHighlight, ui::TextAnchor::MiddleRight);
  });
  engine::RegisterTemplate(kPlayerListRow, [](GameObject& root) {
    root.AddComponent<ui::RectTransform>()->sizeDelta = {760, 96};
    root.AddComponent<PlayerListDetails>();
    auto* block = Node("BlockImg", &root, {0, 0}, {760, 88});
    RoundedPanel(block, st::kPanel)->raycastTarget = false;
    auto* ring = Node("PlayerPinRingImg", block, {-330, 0}, {64, 64});
    Img(ring, st::kTextPrimary, sp::Ring(96, 10));
    Img(Node("Filler", ring, {0, 0}, {40, 40}), {0, 0, 0, 0}, sp::Circle(64));
    Txt(Node("PlayerNameTxt", block, {-90, 0}, {380, 70}), "", st::kBody, st::kTextPrimary,
        ui::TextAnchor::MiddleLeft);
    Txt(Node("PinIndex", block, {160, 0}, {100, 70}), "0", st::kBody, st::kTextHighlight);
    auto* medal = Node("MedalImg", block, {260, 0}, {64, 64});
    Img(medal, {1, 1, 1, 1});
    medal->SetActive(false);
    auto* left = Node("GameLeftTxt", block, {300, -28}, {200, 30});
    Txt(left, "", st::kSmall, st::kSnakeB);
    left->SetActive(false);
  });
}

}  // namespace

const std::vector<JumpSpec>& MainBoardJumps() {
  static const std::vector<JumpSpec> jumps = {
      {JumpType::Ladder, 4, 14},     {JumpType::Ladder, 9, 31},     {JumpType::Ladder, 21, 42},
      {JumpType::Ladder, 28, 84},    {JumpType::Ladder, 51, 67},    {JumpType::Ladder, 72, 91},
      {JumpType::Ladder, 80, 99},    {JumpType::SnakeHead, 17, 7},  {JumpType::SnakeHead, 54, 34},
      {JumpType::SnakeHead, 62, 19}, {JumpType::SnakeHead, 64, 60}, {JumpType::SnakeHead, 87, 24},
      {JumpType::SnakeHead, 93, 73}, {JumpType::SnakeHead, 95, 75}, {JumpType::SnakeHead, 98, 79}};
  return jumps;
}

void BuildBoardScreen(int blocks, const std::vector<JumpSpec>* jumpsIn) {
  const std::vector<JumpSpec>& wanted = jumpsIn ? *jumpsIn : MainBoardJumps();
  const int side = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(blocks)))));
  // A board whose jumps do not hold together loses the faulty ones (and says so).
  std::vector<JumpSpec> jumps;
  for (const auto& j : wanted) {
    std::vector<JumpSpec> trial = jumps;
    trial.push_back(j);
    const auto faults = ValidateJumps(blocks, trial);
    if (faults.empty())
      jumps.push_back(j);
    else
      for (const auto& f : faults) engine::Log::Error("Board layout: " + f + " (jump left out)");
  }
  RegisterPinTemplate();
  RegisterRowTemplates();

  // --- the components' holder ---
  auto* holderObj = GameObject::Create("BoardGameHolder");
  holderObj->SetActive(false);
  auto* manager = holderObj->AddComponent<Manager>();
  auto* player = holderObj->AddComponent<Player>();
  auto* win = holderObj->AddComponent<Win>();
  auto* kill = holderObj->AddComponent<Kill>();
  auto* timer = holderObj->AddComponent<PlayerTurnTimer>();

  // --- the canvas ---
  auto* canvas = GameObject::Create("MyKestoCanvas");
  canvas->SetActive(false);
  canvas->AddComponent<ui::RectTransform>();
  canvas->AddComponent<ui::Canvas>()->sortingOrder = 10;
  canvas->AddComponent<ui::CanvasScaler>();
  auto* game = canvas->AddComponent<Game>();
  Img(Stretched("Background", canvas), st::kBackground, nullptr, true);

  const float boardX = -1920.0f / 2 + st::kMargin + st::kBoardSize / 2 + 12;
  auto* boardHolder = Node("Board_Holder", canvas, {boardX, 0}, {st::kBoardSize, st::kBoardSize});
  auto* boardImg = Stretched("BoardImg", boardHolder);
  Img(boardImg, st::kPanel);
  auto* ways = Stretched("WayPoints", boardImg);
  const float cell = st::kBoardSize / side;
  for (int p = 1; p <= blocks; ++p) {
    auto* block = Node("Block_" + std::to_string(p), ways, BlockCenter(p, side), {cell - 4, cell - 4});
    const int row = (p - 1) / side, col = (p - 1) % side;
    Img(block, (row + col) % 2 == 0 ? st::kBlockLight : st::kBlockDark, sp::RoundedRect(64, 10));
    Txt(Node("Number", block, {-cell * 0.22f, cell * 0.25f}, {cell * 0.5f, cell * 0.4f}), std::to_string(p),
        st::kSmall, st::kBlockNumber, ui::TextAnchor::UpperLeft);
  }
  for (const auto& j : jumps) {
    auto* jump = ways->GetChild(j.from - 1)->AddComponent<LadderORSnakeHead>();
    jump->jumpStyle = j.style;
    jump->currentBlockIndex = j.from;
    jump->jumpToBlockIndex = j.to;
  }
  auto* art = Stretched("Jumps", boardImg);
  int snakeCount = 0;
  for (const auto& j : jumps) DrawJump(art, j, side, j.style == JumpType::SnakeHead ? snakeCount++ : 0);
  for (const auto& bad : ValidateBoard(*ways)) engine::Log::Error("Board layout: " + bad);

  // Home: four start points beside the board (start point of record i = child i of initPos_1).
  const float homeX = st::kBoardSize / 2 + 90;
  for (int h = 1; h <= 4; ++h) {
    auto* init = Node("initPos_" + std::to_string(h), boardImg, {homeX, -st::kBoardSize / 2 + 60}, {80, 80});
    if (h != 1) continue;
    for (int i = 0; i < 4; ++i) {
      auto* point = Node("StartPoint_" + std::to_string(i + 1), init, {0, 100.0f + i * 90.0f}, {76, 76});
      Img(point, st::Hex(0xFFFFFF, 0.25f), sp::Ring(96, 6));
    }
  }
  auto* spawn = Node("MyPinSpawnPos", boardImg, {homeX, -st::kBoardSize / 2 + 10}, {90, 90});
  Img(spawn, st::kTextHighlight, sp::Ring(128, 10));
  spawn->SetActive(false);

  // --- right side: name, die, status, buttons ---
  auto* side_ = Node("SidePanel", canvas, {580, 0}, {640, 984});
  Img(side_, st::kPanel);
  auto* nameBox = Txt(Node("PlayerNameTxt", side_, {0, 420}, {600, 80}), "", st::kHeading, st::kTextHighlight);
  Txt(Node("ModeText", side_, {-200, 350}, {200, 40}), "", st::kSmall, st::kTextSecondary);
  Txt(Node("PlayerCountText", side_, {200, 350}, {200, 40}), "", st::kSmall, st::kTextSecondary);
  auto* circle = Node("DiceInnerCircle", side_, {0, 170}, {240, 240});
  Img(circle, st::kButtonSecondary, sp::Circle(256));
  // The turn timer's draining rings, one per player (index = player number - 1).
  std::vector<ui::Image*> timerRings;
  for (int k = 1; k <= 4; ++k) {
    auto* ring = Img(Node("TurnTimerRing_" + std::to_string(k), side_, {0, 170}, {260, 260}), st::kTextHighlight,
                     sp::Ring(256, 14));
    ring->type = ui::Image::Type::Filled;
    ring->fillMethod = ui::Image::FillMethod::Radial360;
    ring->fillOrigin = 2;
    ring->SetEnabled(false);
    timerRings.push_back(ring);
  }
  auto* dicePos = Node("DicePos", side_, {0, 170}, {10, 10});
  auto* diceBtnObj = Node("DiceButton", side_, {0, 170}, {200, 200});
  Img(diceBtnObj, {1, 1, 1, 0}, nullptr, true);
  auto* diceButton = diceBtnObj->AddComponent<ui::Button>();
  diceBtnObj->AddComponent<ui::Animator>();
  auto* dice = Node("Dice", diceBtnObj, {0, 0}, {160, 160});
  Img(dice, {1, 1, 1, 1}, sp::DiceFace(4));
  dice->AddComponent<ui::Animator>();
  auto* status = Txt(Node("TurnStatusText", side_, {0, -20}, {600, 90}), "", st::kBody, st::kTextPrimary);
  auto* rulesBtn = MakeButton("RulesBtn", side_, {-205, -160}, 190, "Rules", false);
  auto* playersBtn = MakeButton("PlayersBtn", side_, {0, -160}, 190, "Players", false);
  auto* leaveBtn = MakeButton("LeaveBtn", side_, {205, -160}, 190, "Leave", false);
  auto* medal = Node("MyMedal", side_, {0, -340}, {140, 140});
  Img(medal, {1, 1, 1, 1}, sp::Medal(0));
  medal->SetActive(false);

  // --- rules ---
  GameObject* rulesPanel = nullptr;
  auto* rules = Popup("RulesPanel", canvas, {1100, 760}, &rulesPanel);
  Txt(Node("Title", rulesPanel, {0, 300}, {1000, 80}), "How to play", st::kTitle, st::kTextHighlight);
  Txt(Node("Body", rulesPanel, {0, 20}, {980, 440}),
      "Roll the die: a six brings your pin out of its home.\n"
      "Every move must be earned: answer the question of the drawn category.\n"
      "After a correct answer tap your pin to move it.\n"
      "A ladder lifts your pin, a snake head drops it.\n"
      "Land exactly on the last block to finish. The fewer finished before you, the more your quiz score counts.",
      st::kBody, st::kTextPrimary);
  auto* rulesClose = MakeButton("CloseBtn", rulesPanel, {0, -300}, 320, "Got it", true);
  rules->SetActive(false);

  // --- players panel ---
  GameObject* listPanel = nullptr;
  auto* players = Popup("AllPlayersPanel", canvas, {880, 720}, &listPanel);
  Txt(Node("Title", listPanel, {0, 300}, {800, 80}), "Players", st::kHeading, st::kTextHighlight);
  auto* listScroll = Node("Scroll", listPanel, {0, 10}, {800, 440});
  listScroll->AddComponent<ui::RectMask2D>();
  auto* listGrid = GameObject::Create("Grid", listScroll);
  {
    auto* rt = listGrid->AddComponent<ui::RectTransform>();
    rt->anchorMin = {0, 1};
    rt->anchorMax = {1, 1};
    rt->pivot = {0.5f, 1};
    rt->sizeDelta = {0, 0};
    auto* grid = listGrid->AddComponent<ui::GridLayoutGroup>();
    grid->cellSize = {760, 96};
    grid->spacing = {0, 10};
    grid->constraint = ui::GridLayoutGroup::Constraint::FixedColumnCount;
    grid->constraintCount = 1;
    grid->childAlignment = ui::TextAnchor::UpperCenter;
  }
  auto* listScrollRect = listScroll->AddComponent<ui::ScrollRect>();
  listScrollRect->content = ui::RectTransform::Of(listGrid);
  listScrollRect->horizontal = false;
  auto* listClose = MakeButton("CloseBtn", listPanel, {0, -290}, 320, "Close", true);
  players->SetActive(false);

  // --- end of the game: stars, leaderboard, share and quit ---
  auto* stars = Stretched("StarSheet", canvas);
  Img(stars, st::kScrim, nullptr, true);
  for (int s = 0; s < 5; ++s)
    Img(Node("Star_" + std::to_string(s), stars, {-400.0f + s * 200, (s % 2) * 80.0f}, {160, 160}), {1, 1, 1, 1},
        sp::Star());
  stars->SetActive(false);
  GameObject* endPanel = nullptr;
  auto* endUi = Popup("EndSessionPanel", canvas, {900, 900}, &endPanel);
  Txt(Node("Title", endPanel, {0, 370}, {800, 90}), "Leaderboard", st::kTitle, st::kTextHighlight);
  for (int m = 0; m < 3; ++m) Img(Node("Medal_" + std::to_string(m + 1), endPanel, {-160.0f + m * 160, 250}, {110, 110}), {1, 1, 1, 1}, sp::Medal(m));
  auto* boardScroll = Node("Scroll", endPanel, {0, 10}, {800, 360});
  boardScroll->AddComponent<ui::RectMask2D>();
  auto* boardGrid = GameObject::Create("LeaderboardGrid", boardScroll);
  {
    auto* rt = boardGrid->AddComponent<ui::RectTransform>();
    rt->anchorMin = {0, 1};
    rt->anchorMax = {1, 1};
    rt->pivot = {0.5f, 1};
    rt->sizeDelta = {0, 0};
    auto* grid = boardGrid->AddComponent<ui::GridLayoutGroup>();
    grid->cellSize = {760, 80};
    grid->spacing = {0, 12};
    grid->constraint = ui::GridLayoutGroup::Constraint::FixedColumnCount;
    grid->constraintCount = 1;
    grid->childAlignment = ui::TextAnchor::UpperCenter;
  }
  auto* boardScrollRect = boardScroll->AddComponent<ui::ScrollRect>();
  boardScrollRect->content = ui::RectTransform::Of(boardGrid);
  boardScrollRect->horizontal = false;
  auto* shareBtn = MakeButton("ShareBtn", endPanel, {-220, -280}, 300, "Share", false);
  auto* quitBtn = MakeButton("QuitBtn", endPanel, {220, -280}, 300, "Quit", true);
  auto* backBtn = MakeButton("BackBtn", endPanel, {0, -385}, 300, "Play again", false);
  shareBtn->gameObject()->SetActive(false);
  quitBtn->gameObject()->SetActive(false);
  endUi->SetActive(false);

  // --- sounds ---
  auto* audio = GameObject::Create("BoardAudio", canvas);
  auto* audioDice = Source(audio, "DiceSound", "dice_roll.wav");
  auto* audioJump = Source(audio, "StepSound", "pin_step.wav");
  auto* audioLeave = Source(audio, "LeaveHomeSound", "jump.wav");
  auto* audioWin = Source(audio, "WinSound", "win.wav");
  auto* audioKill = Source(audio, "SendHomeSound", "snake_drop.wav");

  // --- references ---
  game->win = win;
  game->kill = kill;
  game->manager = manager;
  game->Dice = dice;
  game->dicePosHolder = dicePos;
  game->diceHolderInnerCircleObj = circle;
  for (int f = 1; f <= 6; ++f) game->diceImagesList.push_back(sp::DiceFace(f));
  game->wayPointList = ways;
  game->leaderboardRowTemplate = kLeaderboardRow;
  game->playerLeaderboardGridObj = boardGrid;
  game->shareBtn = shareBtn->gameObject();
  game->gameQuitBtn = quitBtn->gameObject();
  game->starSheetObj = stars;
  game->endSessionUIObj = endUi;
  game->rulesTutorialHolder = rules;
  game->winMedalPosObj = medal;
  for (int m = 0; m < 3; ++m) game->winPosMedalSprite.push_back(sp::Medal(m));
  game->playerNameTextbox = nameBox;
  game->audioDICE = audioDice;
  game->audioJump = audioJump;
  game->audioJump1 = audioLeave;
  game->gameWinAudio = audioWin;
  manager->win = win;
  manager->game = game;
  manager->player = player;
  manager->turnStatusText = status;
  player->game = game;
  player->manager = manager;
  player->buttonBounceDice = diceBtnObj;
  win->game = game;
  win->manager = manager;
  kill->gameRef = game;
  kill->audioKill = audioKill;
  timer->_countdownTime = 20;
  for (auto* ring : timerRings) timer->playerTimerImgList.emplace_back(ring);

  diceButton->onClick.AddListener(game, [g = engine::Ref<Game>(game)] {
    if (g) g->DiceRollButtonClick();
  });
  rulesBtn->onClick.AddListener(game, [g = engine::Ref<Game>(game)] {
    if (g) g->ShowHideRules(true);
  });
  rulesClose->onClick.AddListener(game, [g = engine::Ref<Game>(game)] {
    if (g) g->ShowHideRules(false);
  });
  leaveBtn->onClick.AddListener(game, [g = engine::Ref<Game>(game)] {
    if (g) g->LeaveCurrentRoomGame();
  });
  quitBtn->onClick.AddListener(game, [g = engine::Ref<Game>(game)] {
    if (g) g->QuitApplicationBtnClick();
  });
  backBtn->onClick.AddListener(game, [g = engine::Ref<Game>(game)] {
    if (g) g->GoBackToRegistration();
  });
  shareBtn->onClick.AddListener(game, [] {
    seams::ShareScreenshot::Share.Call();
  });

  // --- the room component's board side ---
  auto* cmObj = GameObject::Create("ClientManager");
  cmObj->AddComponent<realtime::NetworkView>(kClientManagerViewId);  // before the component that registers on it
  auto* cm = cmObj->AddComponent<ClientManager>();
  cm->gameScriptRef = game;
  cm->boardGameHolder = holderObj;
  cm->boardGameCanvas = canvas;
  cm->pinTemplate = kPinTemplate;
  cm->myPinSpawnPosObj = spawn;
  cm->modeText = side_->FindChild("ModeText")->GetComponent<ui::Text>();
  cm->playerCountText = side_->FindChild("PlayerCountText")->GetComponent<ui::Text>();
  cm->allPlayerListPanel = players;
  cm->playerListRowTemplate = kPlayerListRow;
  cm->allPlayerListGridObj = listGrid;
  playersBtn->onClick.AddListener(cm, [c = engine::Ref<ClientManager>(cm)] {
    if (c) c->ShowAllPlayersList(true);
  });
  listClose->onClick.AddListener(cm, [c = engine::Ref<ClientManager>(cm)] {
    if (c) c->ShowAllPlayersList(false);
  });
}

}  // namespace zorvik
