// The board screen. Built switched off: the board set-up switches the holder and the canvas on.
#include "scene/BoardScreen.h"

#include <cmath>
#include <numbers>
#include <utility>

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
#include "presentation/ArabicTranslatorCtrl.h"
#include "presentation/NativeShare.h"
#include "presentation/UIAnimController.h"
#include "scene/QuizScreen.h"
#include "scene/ScreenFit.h"
#include "scene/BoardStyle.h"
#include "scene/Widgets.h"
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
using namespace widgets;

// These keys are used twice: to register the templates and, in WireComponents and BuildRoomSide,
// as the text handed to Game and ClientManager. The pin's tag below is a literal of its own that
// happens to match the first key, so changing the key leaves the tag as it is.
constexpr const char* kPinTemplate = "PlayerPin";
constexpr const char* kLeaderboardRow = "LeaderboardRow";
constexpr const char* kPlayerListRow = "PlayerListRow";

// Positions count from 1 at the lower left, and each odd row runs backwards, so the path climbs in
// a zigzag. With side 10, position 14 gives row 1 and column 3, turned round to column 6; its
// centre is 6.5 cells from the left edge and 1.5 cells from the lower one. The side must be at
// least 1, since it divides.
ui::Vector2 BlockCenter(int position, int side) {
  const int row = (position - 1) / side;
  int col = (position - 1) % side;
  if (row % 2 == 1) col = side - 1 - col;
  const float cell = st::kBoardSize / side;
  return {-st::kBoardSize / 2 + cell / 2 + col * cell, -st::kBoardSize / 2 + cell / 2 + row * cell};
}

// A sprite stretched from one block's centre to another's, head at `from`.
void DrawJump(GameObject* parent, const JumpSpec& j, int side, int index) {
  // The node sits at the midpoint of the two centres and is as tall as their distance, so once
  // turned it reaches from one block to the other. For 4 to 14 on a board ten wide, dx is 3 cells,
  // dy is 1 cell and the length about 3.16 cells.
  const ui::Vector2 a = BlockCenter(j.from, side), b = BlockCenter(j.to, side);
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float length = std::hypot(dx, dy);
  const bool ladder = j.style == JumpType::Ladder;
  auto* go = Node((ladder ? "Ladder_" : "Snake_") + std::to_string(j.from) + "_" + std::to_string(j.to), parent,
                  {(a.x + b.x) / 2, (a.y + b.y) / 2}, {ladder ? 44.0f : 52.0f, length});
  // The sprite's top is its head: turn it so the top points at `from`.
  const float angle = std::atan2(-dy, -dx) * 180.0f / std::numbers::pi_v<float> - 90.0f;
  // The 90 degrees are taken off because an unturned sprite already points up, not along the x
  // axis. If `from` lies straight above `to`, atan2 gives 90 and the rotation is 0; for 4 to 14 it
  // gives about -161.6, so the rotation is -251.6, the same as 108.4.
  ui::RectTransform::Of(go)->localEulerAngles = {0, 0, angle};
  Img(go, {1, 1, 1, ladder ? 1.0f : 0.92f}, ladder ? sp::Ladder() : sp::Snake(index % 2 == 1));
}

// The root only carries the tag and the size; the clickable circle is its child P0, which also
// holds PinButtonDetails and all the markers. Code that looks for the button or the details has to
// go to that child, not to the root.
void RegisterPinTemplate() {
  engine::RegisterTemplate(kPinTemplate, [](GameObject& root) {
    root.SetTag("PlayerPin");
    root.AddComponent<ui::RectTransform>()->sizeDelta = {72, 72};
    auto* pin = Node("P0", &root, {0, 0}, {60, 60});
    auto* body = Img(pin, {1, 1, 1, 1}, sp::Circle(96), true);
    auto* button = pin->AddComponent<ui::Button>();
    button->targetGraphic = body;
    auto* details = pin->AddComponent<PinButtonDetails>();
    // The ring is 88 wide around a pin of 60, so it shows as a halo. It and the hand pointer start
    // hidden, and a new pin therefore looks idle until something switches them on.
    auto* ring = Node("highlighter", pin, {0, 0}, {88, 88});
    Img(ring, st::kTextHighlight, sp::Ring(128, 14));
    ring->SetActive(false);
    auto* hand = Node("handPointer", pin, {0, 70}, {56, 56});
    Img(hand, {1, 1, 1, 1}, sp::Pointer());
    hand->SetActive(false);
    auto* filler = Node("RingFiller", pin, {0, 0}, {38, 38});
    // The inner circle is the part that carries the player's colour: it is stored in the details
    // so it can be recoloured later, and the first fallback colour stands until then.
    details->ringInsideFillerImg = Img(filler, st::kPinFallback[0], sp::Circle(64));
  });
}

// The root sizes repeat the grid cells given to ScrollList: 760 by 80 in BuildEndPanel and 760 by
// 96 in BuildPlayersPanel. Change a row's height in both places, or the row's contents and its
// cell no longer agree.
void RegisterRowTemplates() {
  engine::RegisterTemplate(kLeaderboardRow, [](GameObject& root) {
    root.AddComponent<ui::RectTransform>()->sizeDelta = {760, 80};
    Rounded(&root, st::kPanel)->raycastTarget = false;
    auto* name = Node("PlayerNameTxt", &root, {-120, 0}, {460, 70});
    name->SetTag("flipAlingnmentToArabic");  // names line up on the right in Arabic
    Txt(name, "", st::kBody, st::kTextPrimary, ui::TextAnchor::MiddleLeft);
    auto* score = Node("PlayerScoreTxt", &root, {250, 0}, {200, 70});
    Txt(score, "", st::kBody, st::kTextHighlight, ui::TextAnchor::MiddleRight);
  });
  engine::RegisterTemplate(kPlayerListRow, [](GameObject& root) {
    root.AddComponent<ui::RectTransform>()->sizeDelta = {760, 96};
    root.AddComponent<PlayerListDetails>();
    auto* block = Node("BlockImg", &root, {0, 0}, {760, 88});
    Rounded(block, st::kPanel)->raycastTarget = false;
    auto* ring = Node("PlayerPinRingImg", block, {-330, 0}, {64, 64});
    Img(ring, st::kTextPrimary, sp::Ring(96, 10));
    // The filler starts fully transparent, so a row whose colour has not been set shows an empty
    // ring.
    Img(Node("Filler", ring, {0, 0}, {40, 40}), {0, 0, 0, 0}, sp::Circle(64));
    auto* name = Node("PlayerNameTxt", block, {-90, 0}, {380, 70});
    name->SetTag("flipAlingnmentToArabic");
    ArabicTranslatorCtrl::AttachIfArabic(Txt(name, "", st::kBody, st::kTextPrimary, ui::TextAnchor::MiddleLeft));
    Txt(Node("PinIndex", block, {160, 0}, {100, 70}), "0", st::kBody, st::kTextHighlight);
    auto* medal = Node("MedalImg", block, {260, 0}, {64, 64});
    Img(medal, {1, 1, 1, 1});
    // The medal and the text below it start hidden, so a fresh row shows just the ring, the name
    // and the pin index.
    medal->SetActive(false);
    auto* left = Node("GameLeftTxt", block, {300, -28}, {200, 30});
    ArabicTranslatorCtrl::AttachIfArabic(Txt(left, "", st::kSmall, st::kSnakeB));
    left->SetActive(false);
  });
}

// What the panel builders make and the wiring joins.
struct BoardParts {
  // These are plain pointers that own nothing; the struct lives on the stack of BuildBoardScreen
  // for one build. Each member is null until its builder has run, which is why the wiring
  // functions come after all the panel builders.
  GameObject* holder = nullptr;
  Manager* manager = nullptr;
  Player* player = nullptr;
  Win* win = nullptr;
  Kill* kill = nullptr;
  PlayerTurnTimer* timer = nullptr;
  GameObject* canvas = nullptr;
  Game* game = nullptr;
  GameObject* ways = nullptr;
  GameObject* spawn = nullptr;
  // side panel
  GameObject* side = nullptr;
  ui::Text* nameBox = nullptr;
  ui::Text* status = nullptr;
  GameObject* circle = nullptr;
  GameObject* dicePos = nullptr;
  GameObject* diceBtnObj = nullptr;
  ui::Button* diceButton = nullptr;
  GameObject* dice = nullptr;
  std::vector<ui::Image*> timerRings;
  ui::Button* rulesBtn = nullptr;
  ui::Button* playersBtn = nullptr;
  ui::Button* leaveBtn = nullptr;
  GameObject* medal = nullptr;
  // popups
  GameObject* rules = nullptr;
  ui::Button* rulesClose = nullptr;
  GameObject* players = nullptr;
  GameObject* listGrid = nullptr;
  ui::Button* listClose = nullptr;
  GameObject* stars = nullptr;
  GameObject* endUi = nullptr;
  GameObject* boardGrid = nullptr;
  ui::Button* shareBtn = nullptr;
  ui::Button* quitBtn = nullptr;
  ui::Button* backBtn = nullptr;
  // sounds
  media::AudioSource *audioDice = nullptr, *audioJump = nullptr, *audioLeave = nullptr, *audioWin = nullptr,
                     *audioKill = nullptr;
};

// A board whose jumps do not hold together loses the faulty ones (and says so).
std::vector<JumpSpec> CheckedJumps(int blocks, const std::vector<JumpSpec>& wanted) {
  // Each candidate is tested together with the jumps accepted so far, not with the whole wanted
  // list. When two entries clash, the earlier one stays and the later one is dropped, so the order
  // of the list decides. Each fault is logged on its own line, and a dropped jump does not count
  // against those after it.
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
  return jumps;
}

// The holder of the board's components, switched on by the set-up.
void BuildComponentHolder(BoardParts& b) {
  b.holder = GameObject::Create("BoardGameHolder");
  // The holder is switched off before its components are added, so that WireComponents can set
  // their references before the board set-up switches it on.
  b.holder->SetActive(false);
  b.manager = b.holder->AddComponent<Manager>();
  b.player = b.holder->AddComponent<Player>();
  b.win = b.holder->AddComponent<Win>();
  b.kill = b.holder->AddComponent<Kill>();
  b.timer = b.holder->AddComponent<PlayerTurnTimer>();
}

void BuildCanvas(BoardParts& b) {
  // As with the holder, the canvas goes off before Game is added to it. The background has to be
  // its first child, because later children are drawn over earlier ones; the popups are built
  // after the board and the side panel for the same reason.
  b.canvas = ScreenCanvas("MyKestoCanvas", 10);
  b.canvas->SetActive(false);
  b.game = b.canvas->AddComponent<Game>();
  Img(Stretched("Background", b.canvas), st::kBackground, nullptr, true);
}

// The board: blocks in a zigzag, the ladders and snake heads drawn over them, the homes and the spawn point.
void BuildBoard(BoardParts& b, int blocks, const std::vector<JumpSpec>& jumps) {
  // The board is the smallest square that holds all blocks: 100 gives 10, and 95 also gives 10
  // with the top row half filled. The lower limit of 1 keeps zero blocks from causing a division
  // by zero in the cell size.
  const int side = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(blocks)))));
  // The position is measured from the centre of a canvas 1920 wide. Half the board's width is
  // added so that its left edge, not its centre, lands 12 units inside the margin.
  const float boardX = -1920.0f / 2 + st::kMargin + st::kBoardSize / 2 + 12;
  auto* boardHolder = Node("Board_Holder", b.canvas, {boardX, 0}, {st::kBoardSize, st::kBoardSize});
  auto* boardImg = Stretched("BoardImg", boardHolder);
  Img(boardImg, st::kPanel);
  auto* ways = Stretched("WayPoints", boardImg);
  b.ways = ways;
  const float cell = st::kBoardSize / side;
  for (int p = 1; p <= blocks; ++p) {
    // Blocks are added in path order and nothing else is put under WayPoints, so block p is child
    // p - 1. The jump heads below and the code that receives this object as wayPointList depend on
    // that index. The 4 units taken off the cell leave a gap between neighbours.
    auto* block = Node("Block_" + std::to_string(p), ways, BlockCenter(p, side), {cell - 4, cell - 4});
    const int row = (p - 1) / side, col = (p - 1) % side;
    Img(block, (row + col) % 2 == 0 ? st::kBlockLight : st::kBlockDark, sp::RoundedRect(64, 10));
    Txt(Node("Number", block, {-cell * 0.22f, cell * 0.25f}, {cell * 0.5f, cell * 0.4f}), std::to_string(p),
        st::kSmall, st::kBlockNumber, ui::TextAnchor::UpperLeft);
  }
  for (const auto& j : jumps) {
    // The component goes on the block where the jump starts: for a ladder from 4 to 14 that is
    // child 3, holding 4 and 14 as block numbers counted from 1. A start outside 1 to `blocks`
    // would have no child here.
    auto* jump = ways->GetChild(j.from - 1)->AddComponent<LadderORSnakeHead>();
    jump->jumpStyle = j.style;
    jump->currentBlockIndex = j.from;
    jump->jumpToBlockIndex = j.to;
  }
  // The pictures get a layer of their own, after WayPoints, so they are drawn over the blocks
  // without disturbing the child indices. The snake counter moves on for snakes alone, so the two
  // snake sprites alternate however many ladders lie between them.
  auto* art = Stretched("Jumps", boardImg);
  int snakeCount = 0;
  for (const auto& j : jumps) DrawJump(art, j, side, j.style == JumpType::SnakeHead ? snakeCount++ : 0);
  // This check reads the finished objects, so it must follow the loop that attaches the heads. Its
  // findings are logged and the build goes on.
  for (const auto& bad : ValidateBoard(*ways)) engine::Log::Error("Board layout: " + bad);

  // Home: four start points beside the board (start point of record i = child i of initPos_1).
  const float homeX = st::kBoardSize / 2 + 90;
  for (int h = 1; h <= 4; ++h) {
    auto* init = Node("initPos_" + std::to_string(h), boardImg, {homeX, -st::kBoardSize / 2 + 60}, {80, 80});
    // All four holders exist at the same spot, but only the first gets start points. These stand
    // at heights 100, 190, 280 and 370 above it, which leaves 14 units between points 76 high.
    if (h != 1) continue;
    for (int i = 0; i < 4; ++i) {
      auto* point = Node("StartPoint_" + std::to_string(i + 1), init, {0, 100.0f + i * 90.0f}, {76, 76});
      Img(point, st::Hex(0xFFFFFF, 0.25f), sp::Ring(96, 6));
    }
  }
  b.spawn = Node("MyPinSpawnPos", boardImg, {homeX, -st::kBoardSize / 2 + 10}, {90, 90});
  Img(b.spawn, st::kTextHighlight, sp::Ring(128, 10));
  b.spawn->SetActive(false);
}

// Right side: name, die with the turn timer's rings, status, buttons and the own medal.
void BuildSidePanel(BoardParts& b) {
  auto* side = Node("SidePanel", b.canvas, {580, 0}, {640, 984});
  b.side = side;
  Img(side, st::kPanel);
  b.nameBox = Txt(Node("PlayerNameTxt", side, {0, 420}, {600, 80}), "", st::kHeading, st::kTextHighlight);
  Txt(Node("ModeText", side, {-200, 350}, {200, 40}), "", st::kSmall, st::kTextSecondary);
  Txt(Node("PlayerCountText", side, {200, 350}, {200, 40}), "", st::kSmall, st::kTextSecondary);
  b.circle = Node("DiceInnerCircle", side, {0, 170}, {240, 240});
  Img(b.circle, st::kButtonSecondary, sp::Circle(256));
  // The turn timer's draining rings, one per player (index = player number - 1).
  for (int k = 1; k <= 4; ++k) {
    auto* ring = Img(Node("TurnTimerRing_" + std::to_string(k), side, {0, 170}, {260, 260}), st::kTextHighlight,
                     sp::Ring(256, 14));
    ring->type = ui::Image::Type::Filled;
    ring->fillMethod = ui::Image::FillMethod::Radial360;
    ring->fillOrigin = 2;
    // The four rings lie exactly on top of each other, so they start disabled and the timer can
    // show one player's ring at a time.
    ring->SetEnabled(false);
    b.timerRings.push_back(ring);
  }
  b.dicePos = Node("DicePos", side, {0, 170}, {10, 10});
  // The button's own image is fully transparent; what the player sees is the Dice child, which
  // moves along with it. Button and die have separate Animators because they are driven from
  // different places: WireComponents gives the button to Player and the die to Game.
  b.diceBtnObj = Node("DiceButton", side, {0, 170}, {200, 200});
  Img(b.diceBtnObj, {1, 1, 1, 0}, nullptr, true);
  b.diceButton = b.diceBtnObj->AddComponent<ui::Button>();
  b.diceBtnObj->AddComponent<ui::Animator>();
  b.dice = Node("Dice", b.diceBtnObj, {0, 0}, {160, 160});
  Img(b.dice, {1, 1, 1, 1}, sp::DiceFace(4));
  b.dice->AddComponent<ui::Animator>();
  b.status = Txt(Node("TurnStatusText", side, {0, -20}, {600, 90}), "", st::kBody, st::kTextPrimary);
  b.rulesBtn = MakeButton("RulesBtn", side, {-205, -160}, 190, "Rules", false);
  b.playersBtn = MakeButton("PlayersBtn", side, {0, -160}, 190, "Players", false);
  b.leaveBtn = MakeButton("LeaveBtn", side, {205, -160}, 190, "Leave", false);
  BindUIText("rulesBtnTxt", b.rulesBtn);
  // The players button and the title of the players panel are bound to the same text key, so a
  // change to that text shows in both.
  BindUIText("playersPanelTitleTxt", b.playersBtn);
  BindUIText("leaveRoomBtnTxt", b.leaveBtn);
  b.medal = Node("MyMedal", side, {0, -340}, {140, 140});
  Img(b.medal, {1, 1, 1, 1}, sp::Medal(0));
  // The animation plays whenever the medal is switched on, so hiding it here also arms the punch
  // for the moment it is awarded.
  b.medal->AddComponent<UIAnimController>()->thisAnimStyle = UIAnimController::AnimationStyle::PunchAnim;
  b.medal->SetActive(false);
}

void BuildRulesPanel(BoardParts& b) {
  GameObject* panel = nullptr;
  // Popup gives back two objects: the returned one is the whole popup, which is switched on and
  // off, and the one written to `panel` is the box that the contents go into.
  b.rules = Popup("RulesPanel", b.canvas, {1100, 760}, &panel);
  BindUIText("rulesTitleTxt", Txt(Node("Title", panel, {0, 300}, {1000, 80}), "How to play", st::kTitle,
                                  st::kTextHighlight));
  auto* body = Txt(Node("Body", panel, {0, 20}, {980, 440}),
      "Roll the die: a six brings your pin out of its home.\n"
      "Every move must be earned: answer the question of the drawn category.\n"
      "After a correct answer tap your pin to move it.\n"
      "A ladder lifts your pin, a snake head drops it.\n"
      "Land exactly on the last block to finish. The fewer finished before you, the more your quiz score counts.",
      st::kBody, st::kTextPrimary);
  BindUIText("rulesBodyTxt", BestFit(body, 20));
  b.rulesClose = MakeButton("CloseBtn", panel, {0, -300}, 320, "Got it", true);
  BindUIText("gotItBtnTxt", b.rulesClose);
  b.rules->SetActive(false);
}

void BuildPlayersPanel(BoardParts& b) {
  GameObject* panel = nullptr;
  b.players = Popup("AllPlayersPanel", b.canvas, {880, 720}, &panel);
  BindUIText("playersPanelTitleTxt",
             Txt(Node("Title", panel, {0, 300}, {800, 80}), "Players", st::kHeading, st::kTextHighlight));
  b.listGrid = ScrollList("Scroll", panel, {0, 10}, {800, 440}, "Grid", {760, 96}, 10);
  b.listClose = MakeButton("CloseBtn", panel, {0, -290}, 320, "Close", true);
  BindUIText("closeBtnTxt", b.listClose);
  // The panel stays hidden until the players button, wired in BuildRoomSide, asks ClientManager to
  // show it.
  b.players->SetActive(false);
}

// The end of the game: stars, then the leaderboard with share, quit and play again.
void BuildEndPanel(BoardParts& b) {
  b.stars = Stretched("StarSheet", b.canvas);
  Img(b.stars, st::kScrim, nullptr, true);
  for (int s = 0; s < 5; ++s) {
    // The stars stand at x from -400 to 400 in steps of 200, with the second and fourth raised by
    // 80.
    auto* star = Node("Star_" + std::to_string(s), b.stars, {-400.0f + s * 200, (s % 2) * 80.0f}, {160, 160});
    Img(star, {1, 1, 1, 1},
        sp::Star());
    auto* jump = star->AddComponent<UIAnimController>();  // the stars hop in, one after another
    jump->thisAnimStyle = UIAnimController::AnimationStyle::JumpAnim;
    // The delays run from 0 to 0.6 seconds, so the last star starts 0.6 seconds after the first.
    // The hop begins when the sheet is switched on, which is why the stars stay active and only
    // their parent is hidden.
    jump->initialDelay = 0.15f * static_cast<float>(s);
    jump->jumpDuration = 1.2f;
  }
  b.stars->SetActive(false);
  GameObject* panel = nullptr;
  b.endUi = Popup("EndSessionPanel", b.canvas, {900, 900}, &panel);
  BindUIText("leaderboardTitleTxt", Txt(Node("Title", panel, {0, 370}, {800, 90}), "Final scores", st::kTitle,
                                        st::kTextHighlight));
  for (int m = 0; m < 3; ++m)
    Img(Node("Medal_" + std::to_string(m + 1), panel, {-160.0f + m * 160, 250}, {110, 110}), {1, 1, 1, 1},
        sp::Medal(m));
  b.boardGrid = ScrollList("Scroll", panel, {0, 10}, {800, 360}, "LeaderboardGrid", {760, 80}, 12);
  b.shareBtn = MakeButton("ShareBtn", panel, {-220, -280}, 300, "Share", false);
  b.quitBtn = MakeButton("QuitBtn", panel, {220, -280}, 300, "Quit", true);
  b.backBtn = MakeButton("BackBtn", panel, {0, -385}, 300, "Play again", false);
  BindUIText("shareBtnTxt", b.shareBtn);
  BindUIText("quitBtnTxt", b.quitBtn);
  BindUIText("playAgainBtnTxt", b.backBtn);
  // Share and quit are hidden one by one and handed to Game, which decides when they appear. The
  // play again button is left on, so it shows as soon as the panel opens.
  b.shareBtn->gameObject()->SetActive(false);
  b.quitBtn->gameObject()->SetActive(false);
  b.endUi->SetActive(false);
}

// The board keeps to the window's left edge and the side panel to its right one, so a narrower window
// brings them together, and both shrink a little on the way to 4:3.
void FitToWindow(BoardParts& b) {
  GameObject* holder = b.canvas->FindChild("Board_Holder");
  // The edge value is 0 for left and 1 for right, and serves as both anchor and pivot. For the
  // side panel at 580 with width 640, the outer edge is 580 + 320 = 900 from the centre; less 960,
  // half the design width, that is -60, so it keeps 60 units from the window's right edge. At the
  // design width nothing moves.
  for (auto [go, edge] : {std::pair{holder, 0.0f}, std::pair{b.side, 1.0f}}) {
    auto* rt = ui::RectTransform::Of(go);
    const float outer = rt->anchoredPosition.x + (edge - 0.5f) * rt->sizeDelta.x;  // from the canvas centre
    rt->anchorMin = rt->anchorMax = {edge, 0.5f};
    rt->pivot = {edge, 0.5f};
    rt->anchoredPosition.x = outer + (edge == 0 ? 960.0f : -960.0f);
  }
  screen_fit::ShrinkWhenNarrow(b.canvas, {holder, b.side}, 0.92f);
}

void BuildSounds(BoardParts& b) {
  // The sounds hang under the canvas and so are switched on and off with the screen. The names
  // need care: audioJump plays the step sound, while jump.wav belongs to audioLeave, which
  // WireComponents puts into Game's audioJump1.
  auto* audio = GameObject::Create("BoardAudio", b.canvas);
  b.audioDice = Source(audio, "DiceSound", "dice_roll.wav");
  b.audioJump = Source(audio, "StepSound", "pin_step.wav");
  b.audioLeave = Source(audio, "LeaveHomeSound", "jump.wav");
  b.audioWin = Source(audio, "WinSound", "win.wav");
  b.audioKill = Source(audio, "SendHomeSound", "snake_drop.wav");
}

// The references the editor would set between the board's components and its screen.
void WireComponents(BoardParts& b) {
  Game* game = b.game;
  game->win = b.win;
  game->kill = b.kill;
  game->manager = b.manager;
  game->Dice = b.dice;
  game->dicePosHolder = b.dicePos;
  game->diceHolderInnerCircleObj = b.circle;
  // Face f ends up at index f - 1, so a roll of 4 is found at index 3. The medal sprites further
  // down count from 0 in the same way, with the first place at index 0.
  for (int f = 1; f <= 6; ++f) game->diceImagesList.push_back(sp::DiceFace(f));
  game->wayPointList = b.ways;
  game->leaderboardRowTemplate = kLeaderboardRow;
  game->playerLeaderboardGridObj = b.boardGrid;
  game->shareBtn = b.shareBtn->gameObject();
  game->gameQuitBtn = b.quitBtn->gameObject();
  game->starSheetObj = b.stars;
  game->endSessionUIObj = b.endUi;
  game->rulesTutorialHolder = b.rules;
  game->winMedalPosObj = b.medal;
  for (int m = 0; m < 3; ++m) game->winPosMedalSprite.push_back(sp::Medal(m));
  game->playerNameTextbox = b.nameBox;
  game->audioDICE = b.audioDice;
  game->audioJump = b.audioJump;
  game->audioJump1 = b.audioLeave;
  game->gameWinAudio = b.audioWin;
  b.manager->win = b.win;
  b.manager->game = game;
  b.manager->player = b.player;
  b.manager->turnStatusText = b.status;
  b.player->game = game;
  b.player->manager = b.manager;
  b.player->buttonBounceDice = b.diceBtnObj;
  b.win->game = game;
  b.win->manager = b.manager;
  b.kill->gameRef = game;
  b.kill->audioKill = b.audioKill;
  b.timer->_countdownTime = 20;
  // The rings are copied in the order they were built, so index 0 belongs to player 1.
  for (auto* ring : b.timerRings) b.timer->playerTimerImgList.emplace_back(ring);
}

void WireButtons(BoardParts& b) {
  Game* game = b.game;
  // This helper covers the Game methods that take no arguments; the two rules buttons pass a flag
  // and are wired by hand. The Ref is tested at the moment of the click, so a click that comes
  // after Game is gone does nothing.
  auto on = [game](ui::Button* button, void (Game::*call)()) {
    button->onClick.AddListener(game, [g = engine::Ref<Game>(game), call] {
      if (g) (g.get()->*call)();
    });
  };
  on(b.diceButton, &Game::DiceRollButtonClick);
  b.rulesBtn->onClick.AddListener(game, [g = engine::Ref<Game>(game)] {
    if (g) g->ShowHideRules(true);
  });
  b.rulesClose->onClick.AddListener(game, [g = engine::Ref<Game>(game)] {
    if (g) g->ShowHideRules(false);
  });
  on(b.leaveBtn, &Game::LeaveCurrentRoomGame);
  on(b.quitBtn, &Game::QuitApplicationBtnClick);
  on(b.backBtn, &Game::GoBackToRegistration);
  auto* share = b.shareBtn->gameObject()->AddComponent<NativeShare>();
  b.shareBtn->onClick.AddListener(share, [share] { share->ShareScreenShotBtn(); });
}

// The room component's board side.
void BuildRoomSide(BoardParts& b) {
  // Unlike the holder and the canvas, this object is left active: it has to be running to switch
  // those two on, and it gets both references here.
  auto* cmObj = GameObject::Create("ClientManager");
  cmObj->AddComponent<realtime::NetworkView>(kClientManagerViewId);  // before the component that registers on it
  auto* cm = cmObj->AddComponent<ClientManager>();
  cm->gameScriptRef = b.game;
  cm->boardGameHolder = b.holder;
  cm->boardGameCanvas = b.canvas;
  cm->pinTemplate = kPinTemplate;
  cm->myPinSpawnPosObj = b.spawn;
  // Both texts are found by the names BuildSidePanel gave them, and the result is used at once, so
  // a renamed node must be renamed here as well.
  cm->modeText = b.side->FindChild("ModeText")->GetComponent<ui::Text>();
  cm->playerCountText = b.side->FindChild("PlayerCountText")->GetComponent<ui::Text>();
  cm->allPlayerListPanel = b.players;
  cm->playerListRowTemplate = kPlayerListRow;
  cm->allPlayerListGridObj = b.listGrid;
  b.playersBtn->onClick.AddListener(cm, [c = engine::Ref<ClientManager>(cm)] {
    if (c) c->ShowAllPlayersList(true);
  });
  b.listClose->onClick.AddListener(cm, [c = engine::Ref<ClientManager>(cm)] {
    if (c) c->ShowAllPlayersList(false);
  });
}

}  // namespace

// Ladders lead to a higher number and snakes to a lower one. No two jumps start on the same block,
// and none ends where another starts, so one landing sets off one jump at most. Keep both
// properties when editing. The numbers reach 99, so the list suits a board of 100 blocks.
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
  // A null list means the main board. The jumps are checked before anything is built, because the
  // drawing and the heads both index blocks by these numbers.
  const std::vector<JumpSpec> jumps = CheckedJumps(blocks, jumpsIn ? *jumpsIn : MainBoardJumps());
  RegisterPinTemplate();
  RegisterRowTemplates();
  BoardParts b;
  BuildComponentHolder(b);
  BuildCanvas(b);
  BuildBoard(b, blocks, jumps);
  BuildSidePanel(b);
  BuildRulesPanel(b);
  BuildPlayersPanel(b);
  BuildEndPanel(b);
  BuildSounds(b);
  // This comes after the board and the side panel, whose positions it rewrites, and the wiring
  // follows once every part exists. Nothing here shows the screen: the holder and the canvas are
  // still off when the function returns.
  FitToWindow(b);
  WireComponents(b);
  WireButtons(b);
  BuildRoomSide(b);
}

}  // namespace zorvik
