// The waiting room: the room's name, the countdown large in the middle, the players list below, the start
// button (master client only) and the way out; and the popup that asks the master client to start or wait.
#include "engine/GameObject.h"
#include "engine/Templates.h"
#include "game/board/ClientManager.h"
#include "net/realtime/Client.h"
#include "online/LobbyManager2.h"
#include "online/SpecialClass.h"
#include "online/Timer.h"
#include "presentation/ArabicTranslatorCtrl.h"
#include "scene/BoardStyle.h"
#include "scene/DeviceLayer.h"
#include "scene/LobbyScreens.h"
#include "scene/QuizScreen.h"
#include "scene/Widgets.h"
#include "ui/Canvas.h"
#include "ui/EventSystem.h"
#include "ui/Layout.h"
#include "ui/ScrollRect.h"

namespace zorvik {

using namespace widgets;
namespace st = board_style;
using engine::GameObject;

namespace {

// The template is registered under this key and the lobby is given the same key for its rows, so
// both must use this constant.
constexpr const char* kPlayerNameRow = "PlayerNameRow";

// Shows the room's name as its rows do (the part the host typed).
class WaitingRoomTitle : public engine::Component {
 public:
  engine::Ref<ui::Text> text;
  void Update() override {
    // Outside a room the title keeps its last text. Inside one it is worked out again every frame,
    // so it needs no event when the room changes.
    auto* room = realtime::Client::Default().currentRoom();
    if (!text || !room) return;
    const std::string& full = room->name();
    // Drops everything up to the second underscore: "12_ab_My_Room" has them at 2 and 5, so
    // "My_Room" is shown, with later underscores kept. A name with fewer than two is shown whole.
    size_t cut = full.find('_');
    cut = cut == std::string::npos ? cut : full.find('_', cut + 1);
    text->text = cut == std::string::npos ? full : full.substr(cut + 1);
  }
};

void RegisterPlayerNameRow() {
  engine::RegisterTemplate(kPlayerNameRow, [](GameObject& root) {
    root.AddComponent<ui::RectTransform>()->sizeDelta = {720, 72};
    Rounded(&root, st::kPanel, false);
    auto* name = Node("NameTxt", &root, {0, 0}, {660, 64});
    name->SetTag("flipAlingnmentToArabic");  // names line up on the right in Arabic
    ArabicTranslatorCtrl::AttachIfArabic(Txt(name, "", st::kBody, st::kTextPrimary, ui::TextAnchor::MiddleLeft));
  });
}

}  // namespace

void BuildWaitingRoomScreen() {
  RegisterPlayerNameRow();
  LobbyManager2* lobby = SceneComponent<LobbyManager2>("LobbyManager");
  auto* canvas = ScreenCanvas("WaitingRoomCanvas", 8);
  auto* screen = FullScreen("PlayersListScreen", canvas);
  auto* titleNode = Node("RoomNameText", screen, {0, 430}, {1400, 80});
  auto* title = Txt(titleNode, "", st::kHeading, st::kTextPrimary);
  device_layer::FadeInPage(titleNode);  // the title only: the start button's state belongs to the lobby
  screen->AddComponent<WaitingRoomTitle>()->text = title;
  BindUIText("countdownLabelTxt", Txt(Node("CountdownLabel", screen, {0, 340}, {1000, 50}),
                                      "The game starts when the countdown ends", st::kSmall, st::kTextSecondary));
  auto* timerText = Txt(Node("TimerText", screen, {0, 200}, {600, 220}), "", 140, st::kTextHighlight);
  timerText->fontStyle = ui::FontStyle::Bold;

  auto* view = Node("PlayersScroll", screen, {0, -120}, {760, 400});
  view->AddComponent<ui::RectMask2D>();
  auto* gridObj = Node("PlayerNamesGrid", view, {0, 0}, {720, 0});
  auto* rt = ui::RectTransform::Of(gridObj);
  rt->anchorMin = {0.5f, 1};
  rt->anchorMax = {0.5f, 1};
  rt->pivot = {0.5f, 1};
  auto* grid = gridObj->AddComponent<ui::GridLayoutGroup>();
  grid->cellSize = {720, 72};
  grid->spacing = {0, 12};
  auto* scroll = view->AddComponent<ui::ScrollRect>();
  scroll->content = rt;
  scroll->horizontal = false;

  auto* start = MakeButton("StartGameBtn", screen, {-300, -420}, 480, "Start", true);
  BindUIText("startGameBtnTxt", start);
  start->gameObject()->SetActive(false);
  auto* leave = MakeButton("LeaveRoomBtn", screen, {300, -420}, 480, "Leave", false);
  BindUIText("leaveRoomBtnTxt", leave);

  GameObject* panel = nullptr;
  auto* ask = Popup("AskStartGamePopup", canvas, {960, 440}, &panel);
  BindUIText("askStartGameTxt", Txt(Node("Text", panel, {0, 90}, {860, 180}),
                                    "Time is up. Start the game now, or wait longer for more players?", st::kBody,
                                    st::kTextPrimary));
  auto* startNow = MakeButton("StartNowBtn", panel, {-200, -120}, 360, "Start now", true);
  auto* waitMore = MakeButton("WaitMoreBtn", panel, {200, -120}, 360, "Wait longer", false);
  BindUIText("startNowBtnTxt", startNow);
  BindUIText("waitMoreBtnTxt", waitMore);
  ask->SetActive(false);
  screen->SetActive(false);

  if (lobby) {
    lobby->playersListScreen = screen;
    lobby->playerNamesGridObj = grid;
    lobby->playerNameRowTemplate = kPlayerNameRow;
    lobby->startGameBtn = {start->gameObject()};
    start->onClick.AddListener(lobby, [lobby] { lobby->StartGamePlay(); });
    leave->onClick.AddListener(lobby, [lobby] { lobby->StartRoutine(lobby->LeaveRoomAndLobby_RedirectToRegistration()); });
  }
  if (ClientManager* cm = SceneComponent<ClientManager>("ClientManager")) {
    cm->askStartGameGO = ask;
    if (Timer* timer = cm->GetComponent<Timer>()) timer->timerText = timerText;
    startNow->onClick.AddListener(cm, [cm] { cm->WaitMoreOnContinue(false); });
    waitMore->onClick.AddListener(cm, [cm] { cm->WaitMoreOnContinue(true); });
  }
}

void BuildConnectionPopup() {
  LobbyManager2* lobby = SceneComponent<LobbyManager2>("LobbyManager");
  auto* canvas = ScreenCanvas("ConnectionCanvas", 30);
  GameObject* panel = nullptr;
  auto* popup = Popup("DisconnectedPopup", canvas, {960, 420}, &panel);
  BindUIText("connectionLostTxt", Txt(Node("Text", panel, {0, 80}, {860, 160}),
                                      "The connection to the game service was lost.", st::kBody, st::kTextPrimary));
  auto* reconnect = MakeButton("ReconnectBtn", panel, {-200, -110}, 360, "Reconnect", true);
  auto* close = MakeButton("CloseBtn", panel, {200, -110}, 360, "Close", false);
  BindUIText("reconnectBtnTxt", reconnect);
  BindUIText("closeBtnTxt", close);
  popup->SetActive(false);
  if (!lobby) return;
  lobby->disconnectedPopup = popup;
  lobby->reconnectBtnGO = reconnect->gameObject();
  reconnect->onClick.AddListener(lobby, [lobby] { lobby->ConnectToMasterServer(); });
  close->onClick.AddListener(lobby, [p = engine::Ref<GameObject>(popup)] {
    if (p) p->SetActive(false);
  });
}

}  // namespace zorvik
