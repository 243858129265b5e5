// The host-or-join screens: the main choice, the host form, the room list with its rows, the waiting
// screen and the timed failure message. Each screen carries its own background, so the canvas shows
// nothing while every screen is off.
#include "engine/GameObject.h"
#include "engine/Templates.h"
#include "game/loaders/UITextHolder.h"
#include "online/HostJoinRoomManager.h"
#include "online/LobbyManager2.h"
#include "online/RoomDetails.h"
#include "online/SplashLoader.h"
#include "presentation/ArabicTranslatorCtrl.h"
#include "scene/BoardStyle.h"
#include "scene/DeviceLayer.h"
#include "scene/ScreenFit.h"
#include "scene/LobbyScreens.h"
#include "scene/QuizScreen.h"
#include "scene/Widgets.h"
#include "ui/Canvas.h"
#include "ui/EventSystem.h"
#include "ui/Layout.h"
#include "ui/InputField.h"
#include "ui/ScrollRect.h"

namespace zorvik {

using namespace widgets;
namespace st = board_style;
using engine::GameObject;

namespace {

// The same key registers the row's builder in RegisterRoomRow and is handed to the manager as
// roomRowTemplate below, so both uses must keep to this one constant.
constexpr const char* kRoomRow = "RoomRow";

// Makes one page with its heading and returns it switched off; callers go on adding children to it
// in that state. An empty slot leaves the heading unbound, as the waiting screen needs.
GameObject* Screen(const std::string& name, GameObject* canvas, const std::string& heading, std::string_view slot) {
  auto* screen = FullScreen(name, canvas);
  auto* text = Txt(Node("Heading", screen, {0, 420}, {1400, 90}), heading, st::kHeading, st::kTextPrimary);
  if (!slot.empty()) BindUIText(slot, text);
  screen->SetActive(false);
  return screen;
}

// Only stores the builder: the lambda runs later, once for the root object of a row being made,
// and fills that root with its parts and its RoomDetails.
void RegisterRoomRow() {
  engine::RegisterTemplate(kRoomRow, [](GameObject& root) {
    // The three parts share the 1000 width, measured from the centre: the name covers -450 to 110,
    // the player count 120 to 260 and the button 280 to 480. Widening one means moving its
    // neighbours.
    root.AddComponent<ui::RectTransform>()->sizeDelta = {1000, 96};
    Rounded(&root, st::kPanel, false);
    auto* details = root.AddComponent<RoomDetails>();
    auto* roomName = Node("RoomNameTxt", &root, {-170, 0}, {560, 80});
    roomName->SetTag("flipAlingnmentToArabic");
    details->roomNameText = Txt(roomName, "", st::kBody, st::kTextPrimary, ui::TextAnchor::MiddleLeft);
    details->playersInRoomText = Txt(Node("PlayersTxt", &root, {190, 0}, {140, 80}), "", st::kBody,
                                     st::kTextHighlight);
    // Rows are made after the texts were applied: they take the current language's words themselves.
    const std::string joinWord = UITextHolder::TextOf("joinRoomBtnTxt");
    // An empty lookup falls back to the English word, so the button never comes up blank.
    auto* join = MakeButton("JoinBtn", &root, {380, 0}, 200, joinWord.empty() ? "Join" : joinWord, true);
    // Relies on MakeButton keeping its label in a child named "Text"; the result of the search is
    // used unchecked.
    details->joinBtnText = join->gameObject()->FindChild("Text")->GetComponent<ui::Text>();
    // Reads the texts back from details, so it must stay below the assignments of all three
    // fields.
    for (ui::Text* t : {details->roomNameText.get(), details->playersInRoomText.get(), details->joinBtnText.get()})
      ArabicTranslatorCtrl::AttachIfArabic(t);
    join->onClick.AddListener(details, [d = engine::Ref<RoomDetails>(details)] {
      if (d) d->JoinThisRoomBtnClick();
    });
  });
}

}  // namespace

// Builds the pages first, then hands their parts to the manager, then connects the buttons, and
// switches the canvas off last. The manager decides which page shows; the listeners here only call
// its methods.
void BuildHostJoinScreen() {
  RegisterRoomRow();
  auto* canvas = ScreenCanvas("HostOrJoinRoomCanvas", 7);
  // On an object of its own: the canvas starts switched off, and the manager must be awake from the start.
  auto* manager = GameObject::Create("HostJoinRoomManager")->AddComponent<HostJoinRoomManager>();
  // Every listener below captures this handle and tests it before calling the manager.
  engine::Ref<HostJoinRoomManager> hj(manager);

  // main choice
  auto* main = Screen("MainHostJoinScreen", canvas, "Play online", "playOnlineTitleTxt");
  auto* hostBtn = MakeButton("HostRoomBtn", main, {0, 110}, 640, "Host a room", true);
  auto* joinBtn = MakeButton("JoinRoomBtn", main, {0, -2}, 640, "Join a room", true);
  auto* mainBack = MakeButton("BackBtn", main, {0, -160}, 640, "Back", false);
  BindUIText("hostRoomBtnTxt", hostBtn);
  BindUIText("joinListBtnTxt", joinBtn);
  BindUIText("backBtnTxt", mainBack);

  // host form
  auto* host = Screen("HostRoomNameInputScreen", canvas, "Host a room", "hostRoomBtnTxt");
  auto* roomName = MakeInput("RoomNameInput", host, {0, 150}, 720, "Room name");
  roomName->characterLimit = 24;
  auto* maxPlayers = MakeInput("MaxPlayersInput", host, {0, 40}, 720, "Players (1-4)");
  maxPlayers->contentType = ui::InputField::ContentType::IntegerNumber;
  maxPlayers->characterLimit = 2;
  auto* create = MakeButton("CreateBtn", host, {0, -90}, 720, "Create room", true);
  auto* hostBack = MakeButton("BackBtn", host, {0, -202}, 720, "Back", false);
  BindUIText("roomNamePlaceholderTxt", roomName);
  BindUIText("roomLimitPlaceholderTxt", maxPlayers);
  BindUIText("createRoomBtnTxt", create);
  BindUIText("backBtnTxt", hostBack);

  // room list: the rows left, the way back right
  auto* list = Screen("AvailableRoomsListScreen", canvas, "Rooms", "roomListTitleTxt");
  // Covers -820 to 220 across, which leaves the column on the right, starting at 280, clear of the
  // rows.
  auto* view = Node("RoomsScroll", list, {-300, -40}, {1040, 720});
  Img(view, st::kPanel, true);
  view->AddComponent<ui::RectMask2D>();
  // The height starts at 0 because the fitter below sets it from the rows.
  auto* grid = Node("RoomsContentGrid", view, {0, 0}, {1000, 0});
  {
    auto* rt = ui::RectTransform::Of(grid);
    // Anchors and pivot at the top edge make the grid grow downwards as rows are added. With rows
    // of 96 and gaps of 12, six rows take 636 and fit the 720 view; seven take 744 and have to
    // scroll.
    rt->anchorMin = {0.5f, 1};
    rt->anchorMax = {0.5f, 1};
    rt->pivot = {0.5f, 1};
    auto* layout = grid->AddComponent<ui::VerticalLayoutGroup>();
    layout->spacing = 12;
    auto* fitter = grid->AddComponent<ui::ContentSizeFitter>();
    fitter->verticalFit = ui::ContentSizeFitter::FitMode::PreferredSize;
  }
  auto* scroll = view->AddComponent<ui::ScrollRect>();
  scroll->content = ui::RectTransform::Of(grid);
  scroll->horizontal = false;
  BindUIText("roomListEmptyTxt", Txt(Node("EmptyHint", list, {560, 120}, {560, 200}),
                                     "Rooms waiting for players appear here.", st::kSmall, st::kTextSecondary));
  auto* listBack = MakeButton("BackBtn", list, {560, -40}, 480, "Back", false);
  BindUIText("backBtnTxt", listBack);

  // waiting screen
  auto* waiting = Screen("WaitingScreen", canvas, "", "");
  auto* spinner = Node("Loader", waiting, {0, 80}, {72, 72});
  Img(spinner, st::kTextHighlight);
  spinner->AddComponent<LoaderRotation>()->speed = 6.0f;
  auto* waitText = Txt(Node("WaitForRoomText", waiting, {0, -40}, {1200, 80}), "", st::kBody, st::kTextPrimary);

  // Sits on the canvas itself and not on a page, so it can stay visible while the pages change, as
  // long as the canvas is on.
  auto* failure = Node("RoomJoinFailureText", canvas, {0, -400}, {1500, 90});
  auto* failureText = Txt(failure, "", st::kBody, st::kTextHighlight);
  failure->SetActive(false);

  manager->hostOrJoinRoomCanvas = canvas;
  manager->mainHostJoinScreen = main;
  manager->hostRoomNameInputScreen = host;
  manager->availableRoomsListScreen = list;
  manager->waitingScreen = waiting;
  manager->roomRowTemplate = kRoomRow;
  manager->roomsContentGridObj = grid;
  manager->hostRoomBtn = hostBtn;
  manager->joinRoomBtn = joinBtn;
  manager->waitForRoomText = waitText;
  manager->roomJoinFailureText = failureText;
  manager->roomCreateInputfield = roomName;
  manager->roomMaxPlayersInputfield = maxPlayers;

  hostBtn->onClick.AddListener(manager, [hj] { if (hj) hj->ShowHostRoomNameInputScreen(); });
  joinBtn->onClick.AddListener(manager, [hj] { if (hj) hj->ShowAvailableRoomsScreen(); });
  mainBack->onClick.AddListener(manager, [hj] { if (hj) hj->SkipRoomJoinAndCreation_BackToRegistration(); });
  create->onClick.AddListener(manager, [hj] { if (hj) hj->HostRoom(); });
  hostBack->onClick.AddListener(manager, [hj] { if (hj) hj->HideHostRoomNameInputScreen(); });
  listBack->onClick.AddListener(manager, [hj] { if (hj) hj->HideAvailableRoomsScreen(); });
  // Enter in either host field creates the room.
  for (auto* f : {roomName, maxPlayers})
    f->onEndEdit.AddListener(manager, [hj](const std::string&) {
      // onEndEdit also fires when a field merely loses focus. Without the key test, moving to the
      // other field or tapping Back would create a room.
      if (hj && (ui::Input::GetKeyDown(ui::Key::Return) || ui::Input::GetKeyDown(ui::Key::KeypadEnter))) hj->HostRoom();
    });
  for (auto* f : {roomName, maxPlayers}) device_layer::FocusOpensKeyboard(f);
  // Runs after every page has been added. The Background test picks out the pages and passes over
  // the failure text, which has none.
  for (GameObject* page : canvas->children())
    if (page->FindChild("Background")) {
      device_layer::FadeInPage(page);
      screen_fit::ShrinkPageWhenNarrow(page, 0.9f);
    }
  // The pages are off as well, so switching the canvas on shows nothing until one of them is
  // switched on too.
  canvas->SetActive(false);
}

}  // namespace zorvik
