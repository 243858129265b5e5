#include "scene/ContentMedia.h"

#include <memory>
#include <string>
#include <vector>

#include "content/CheckUpdateVideo.h"
#include "content/TutorialMngr.h"
#include "content/UpdateAPIManager.h"
#include "core/Bus.h"
#include "engine/GameObject.h"
#include "engine/Paths.h"
#include "media/VideoPlayer.h"
#include "scene/ContentScreens.h"
#include "scene/QuizScreen.h"
#include "scene/QuizStyle.h"
#include "scene/Widgets.h"
#include "ui/Button.h"
#include "ui/Graphic.h"

namespace zorvik {

using engine::GameObject;
namespace qs = quiz_style;
using namespace widgets;

namespace {

GameObject* Root(const std::string& name) {
  for (GameObject* root : engine::SceneRoots())
    if (root->name() == name) return root;
  return nullptr;
}

// Clear until a stored picture replaces it, so the screen's own look shows through.
ui::Image* PictureSlot(GameObject* go) {
  auto* img = go->AddComponent<ui::Image>();
  img->sprite = media::Sprite::FromTexture(std::make_shared<media::Texture2D>(1, 1));
  img->raycastTarget = false;
  return img;
}

void CollectBackgrounds(GameObject* go, std::vector<GameObject*>& out) {
  if (go->name() == "Background" && go->GetComponent<ui::Image>()) out.push_back(go);
  for (GameObject* child : go->children()) CollectBackgrounds(child, out);
}

// Over the plain background of the player-entry screens, under everything else on them.
void PlaceBackgrounds(UpdateAPIManager* manager) {
  std::vector<GameObject*> backgrounds;
  for (const char* name : {"Canvas", "RegistrationCanvas", "HostOrJoinRoomCanvas", "WaitingRoomCanvas"})
    if (GameObject* root = Root(name)) CollectBackgrounds(root, backgrounds);
  for (GameObject* bg : backgrounds) {
    // The stored half is square: as wide as the screen and as tall, so it covers without being squashed.
    auto* node = Stretched("CampaignBackground", bg);
    Place(node, {0, 0.5f}, {1, 0.5f}, {0, 0}, {0, 1920});
    auto* img = PictureSlot(node);
    manager->APIBackgroundImgList.push_back(img);
  }
}

// The portrait splash picture stands left of the title, behind it.
void PlaceSplash(UpdateAPIManager* manager) {
  GameObject* splash = Root("SplashCanvas");
  if (!splash) return;
  auto* node = Node("CampaignSplash", splash, {-640, 0}, {608, 1080});
  node->SetSiblingIndex(1);  // right after the background
  auto* img = PictureSlot(node);
  img->preserveAspect = true;
  manager->splashScreenBackground = img;
}

void BuildTutorialPanels(UpdateAPIManager* manager) {
  auto* canvas = ScreenCanvas("TutorialCanvas", 58);
  auto* tutorials = GameObject::Create("TutorialMngr")->AddComponent<TutorialMngr>();
  auto* holder = Scrim("TutorialVideoHolder", canvas);

  // The game tutorial: the video, and its controls once it runs.
  auto* game = Node("GameTutorialVideo", holder, {0, 60}, {1280, 720});
  auto* screen = game->AddComponent<ui::RawImage>();
  screen->raycastTarget = false;
  auto* playerGo = GameObject::Create("TutorialMediaPlayer", game);
  auto* player = playerGo->AddComponent<media::VideoPlayer>();
  player->url = engine::Paths::ResourcesPath() + "/Videos/GameTutorial.mp4";
  screen->texture = player->texture();
  playerGo->AddComponent<CheckUpdateVideo>()->isTutorialVideo = true;

  auto* gui = Node("MediaGUI", holder, {0, -390}, {1280, 100});
  auto* soundOn = MakeButton("VolumeMuteBtn", gui, {-300, 0}, 360, "Sound on", false);
  auto* soundOff = MakeButton("VolumeUnmuteBtn", gui, {-300, 0}, 360, "Sound off", false);
  soundOn->onClick.AddListener(tutorials, [tutorials] { tutorials->TutorialSoundBtnClick(true); });
  soundOff->onClick.AddListener(tutorials, [tutorials] { tutorials->TutorialSoundBtnClick(false); });
  soundOff->gameObject()->SetActive(false);
  auto* closeVideo = MakeButton("CloseTutorialBtn", gui, {300, 0}, 360, "Close", true);
  closeVideo->onClick.AddListener(tutorials, [tutorials] { tutorials->CloseAllTutorials(); });

  // The turn tutorial: the campaign's tutorial picture with a short reminder.
  auto* round = ContentPanel("RoundTutorialVideo", holder, 1300, 760);
  Label("Title", round, {0, 310}, {1200, 70}, qs::kHeading, qs::kTextHighlight, "Your turn");
  auto* picture = Node("TutorialImage", round, {0, 40}, {512, 256});
  auto* image = PictureSlot(picture);
  image->preserveAspect = true;
  Label("Hint", round, {0, -170}, {1200, 120}, qs::kBody, qs::kTextPrimary,
        "Roll the die, answer the question, then tap your glowing pin to move.");
  auto* closeRound = MakeButton("CloseRoundTutorialBtn", round, {0, -300}, 360, "Close", true);
  closeRound->onClick.AddListener(tutorials, [tutorials] { tutorials->CloseAllTutorials(); });

  game->SetActive(false);
  round->SetActive(false);
  gui->SetActive(false);
  holder->SetActive(false);
  tutorials->tutorialMediaPlayer = player;
  tutorials->tutorialVideoHolder = holder;
  tutorials->gameTutorialVideo = game;
  tutorials->roundTutorialVideo = round;
  tutorials->mediaGUIObj = gui;
  tutorials->volumeMuteBtn = soundOn->gameObject();
  tutorials->volumeUnmuteBtn = soundOff->gameObject();
  manager->tutorGameImageBackground = image;

  // Openers: "How to play" on the registration screen asks for the game tutorial over the bus; a "?" on the
  // board opens the turn tutorial.
  if (GameObject* reg = Root("RegistrationCanvas")) {
    auto* howTo = MakeButton("HowToPlayBtn", reg, {}, 340, "How to play", false);
    Place(howTo->gameObject(), {0, 0}, {0, 0}, {qs::kMargin + 170, qs::kMargin + qs::kButtonHeight / 2}, {340, qs::kButtonHeight});
    howTo->gameObject()->SetSiblingIndex(1);  // under the screen's popups
    BindUIText("rulesTitleTxt", howTo);  // the rules panel's title says the same
    howTo->onClick.AddListener(tutorials, [tutorials] {
      PublishBus<MSG_ID::REQUEST_TO_PLAY_TUTORIAL_VIDEO_ON_CLIENT>(tutorials);
    });
  }
  if (GameObject* board = Root("MyKestoCanvas")) {
    auto* help = MakeButton("TurnTutorialBtn", board, {}, 100, "?", false);
    // Low in the players' panel, left of the music switch.
    Place(help->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {440, -400}, {100, qs::kButtonHeight});
    // Right above the players' panel, under the board's popups (the end panel, the rules, the players list).
    if (GameObject* side = board->FindChild("SidePanel"))
      help->gameObject()->SetSiblingIndex(side->GetSiblingIndex() + 1);
    help->onClick.AddListener(tutorials, [tutorials] { tutorials->ShowVideoRoundTutorial(); });
  }
}

}  // namespace

void BuildContentMedia(UpdateAPIManager* manager) {
  PlaceBackgrounds(manager);
  PlaceSplash(manager);
  BuildTutorialPanels(manager);
}

}  // namespace zorvik
