// Every screen of the main scene, shown alone at the window sizes the desktop build supports, keeps its
// controls and texts on the screen. With ZORVIK_SCREENSHOT_DIR set it also writes each one as a PNG.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "content/AutoUpdateFromApiCtrl.h"
#include "device/Device.h"
#include "media/ImageCodec.h"
#include "engine/Engine.h"
#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "engine/SceneManager.h"
#include "render/Renderer.h"
#include "scene/MainScene.h"
#include "support/SceneDriver.h"
#include "ui/Button.h"
#include "ui/Canvas.h"
#include "ui/InputField.h"
#include "ui/Layout.h"
#include "ui/LayoutSystem.h"
#include "ui/Screen.h"
#include "ui/Text.h"
#include "support/FreshData.h"

namespace {

namespace fs = std::filesystem;

struct Size {
  int w, h;
};
// Three of these are 16:9 and 1024x768 is 4:3, so the checks cover a change of shape as well as of
// scale.
constexpr Size kSizes[] = {{1280, 720}, {1920, 1080}, {2560, 1440}, {1024, 768}};

class Screens : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    dataDir = support::FreshDataFolder("zorvik-screens");
    engine::Reset();
    zorvik::RegisterScenes();
    ASSERT_TRUE(engine::SceneManager::BuildSceneNow(zorvik::kMainSceneName));
    engine::Destroy(engine::FindObjectOfType<zorvik::AutoUpdateFromApiCtrl>());
    engine::RunFrames(2, 1.0 / 60);
  }
  // The window size outlives a test, and the tests here change it, so 1280x720 is put back for
  // whatever runs next. The data folder setting is dropped before the folder is deleted, and the
  // error_code form keeps a failed delete from throwing.
  void TearDown() override {
    engine::Reset();
    ui::Screen::SetSize(1280, 720);
    engine::Paths::SetDataDir("");
    std::error_code ec;
    fs::remove_all(dataDir, ec);
  }
  fs::path dataDir;
};

// Looks for a mask on the object itself and on each ancestor. Masked content may reach past the
// window without being a layout error, so Collect leaves it out.
bool Clipped(engine::GameObject* go) {
  for (auto* p = go; p; p = p->parent())
    if (p->GetComponent<ui::RectMask2D>()) return true;
  return false;
}

// What a player must see whole: controls, fields and texts with something written in them.
bool Matters(engine::GameObject* go) {
  // A button or field counts even with no label; a bare text counts only while enabled and
  // non-empty. Colour is not looked at, so a fully transparent text still counts.
  if (go->GetComponent<ui::Button>() || go->GetComponent<ui::InputField>()) return true;
  auto* t = go->GetComponent<ui::Text>();
  return t && t->enabled() && !t->text.empty();
}

// Appends to `out` without clearing it, parents before children. An inactive object ends the walk
// for its whole subtree, while an active one that is itself skipped is still searched below. A
// button and its written label are therefore two entries.
void Collect(engine::GameObject* go, std::vector<engine::GameObject*>& out) {
  if (!go->activeInHierarchy()) return;
  if (Matters(go) && !Clipped(go)) out.push_back(go);
  for (auto* c : go->children()) Collect(c, out);
}

TEST_F(Screens, EveryScreenStaysInsideTheWindowAtEverySupportedSize) {
  const char* shots = std::getenv("ZORVIK_SCREENSHOT_DIR");
  std::vector<engine::GameObject*> canvases;
  for (auto* root : engine::SceneRoots())
    if (root->GetComponent<ui::Canvas>()) canvases.push_back(root);
  ASSERT_GE(canvases.size(), 5u);
  std::vector<bool> wasActive;
  for (auto* c : canvases) wasActive.push_back(c->activeSelf());

  int checked = 0;
  for (std::size_t ci = 0; ci < canvases.size(); ++ci) {
    engine::GameObject* canvas = canvases[ci];
    // A copy of the child list: `before` is matched to it by index, and that must hold even if the
    // canvas gains children while frames run.
    std::vector<engine::GameObject*> screens(canvas->children().begin(), canvas->children().end());
    for (engine::GameObject* screen : screens) {
      if (!screen->GetComponent<ui::RectTransform>()) continue;
      // Set again for each screen, since the frames run for the previous one may have switched a
      // canvas on or off.
      for (auto* c : canvases) c->SetActive(c == canvas);
      std::vector<bool> before;
      for (auto* s : screens) before.push_back(s->activeSelf());
      // The background stays on for the picture, but only `screen` is collected below, so its
      // items are not checked on this turn. Objects nested inside the screen keep their own active
      // state.
      for (auto* s : screens) s->SetActive(s == screen || s->name() == "Background");
      for (const Size& size : kSizes) {
        ui::Screen::SetSize(size.w, size.h);
        engine::RunFrames(40, 1.0 / 60);  // adapters, fades and pop-ups settle
        // The rectangles are read straight after this, so the layout has to be current for the new
        // window size.
        ui::LayoutSystem::ForceUpdate();
        const std::string where = canvas->name() + "/" + screen->name() + " at " + std::to_string(size.w) + "x" +
                                  std::to_string(size.h);
        std::vector<engine::GameObject*> items;
        Collect(screen, items);
        for (auto* go : items) {
          const ui::Rect r = ui::RectTransform::Of(go)->worldRect();
          // One pixel of tolerance for rounding: at width 1280 an item with x 1180 and width 101
          // ends at 1281 and passes, while width 102 fails.
          const float slack = 1.0f;
          EXPECT_TRUE(r.x >= -slack && r.y >= -slack && r.x + r.width <= size.w + slack &&
                      r.y + r.height <= size.h + slack)
              << where << ": " << go->name() << " at " << r.x << "," << r.y << " " << r.width << "x" << r.height;
          ++checked;
        }
        // The expectations above do not stop the test, so a screen that fails is still pictured.
        if (shots) {
          fs::create_directories(shots);
          const fs::path file = fs::path(shots) / (canvas->name() + "-" + screen->name() + "-" +
                                                   std::to_string(size.w) + "x" + std::to_string(size.h) + ".png");
          support::SceneDriver::Screenshot(file.string());
        }
      }
      // Undoes the forced states before the next screen records its own `before`; otherwise that
      // one would save this turn's states as the originals.
      for (std::size_t i = 0; i < screens.size(); ++i) screens[i]->SetActive(before[i]);
    }
  }
  for (std::size_t i = 0; i < canvases.size(); ++i) canvases[i]->SetActive(wasActive[i]);
  // Guards against an empty pass: if Collect found nothing, no expectation above would have run.
  // Each item counts once per window size.
  EXPECT_GT(checked, 100);
}

TEST_F(Screens, TheLeaderboardsShareButtonWritesTheShownFrameAndHandsOverTheText) {
  // Requests are kept outside the fixture, so they are cleared first for the count of one to mean
  // this tap alone. The clear at the end is not reached when an ASSERT fails.
  device::ClearSharedRequests();
  // A size that neither the fixture nor kSizes uses, so the picture's dimensions checked below can
  // only match if it was taken at the current window size.
  ui::Screen::SetSize(960, 540);
  auto& canvas = support::SceneDriver::Require("MyKestoCanvas");
  canvas.SetActive(true);
  auto& end = support::SceneDriver::Require("MyKestoCanvas/EndSessionPanel");
  end.SetActive(true);
  auto& share = support::SceneDriver::Require("MyKestoCanvas/EndSessionPanel/Panel/ShareBtn");
  share.SetActive(true);
  support::SceneDriver driver;
  driver.Frames(30);  // the panel has popped up
  ASSERT_TRUE(driver.Tap(share));
  const auto shared = device::SharedRequests();
  ASSERT_EQ(shared.size(), 1u);
  EXPECT_EQ(fs::path(shared[0].filePath), dataDir / "ZazAvadScreenshot.png");
  // Searching backwards from position 0 makes this a starts-with test; what follows the first line
  // is left open.
  EXPECT_EQ(shared[0].text.rfind("My result in Zorvik \n", 0), 0u);
  auto picture = media::LoadImageFile(shared[0].filePath);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width(), 960);
  EXPECT_EQ(picture->height(), 540);
  device::ClearSharedRequests();
}

// The voice menu row is shown over the board, the quiz, the waiting room and the open room chat: none of its
// controls may cover one of theirs (the player's name on the board, the chat's Close, the quiz's category
// counters, say) at the usual window sizes.
TEST_F(Screens, TheVoiceMenuCoversNothingOfTheRoomScreens) {
  // Resolves a path from the scene roots and gives null when nothing matches. The added slash
  // keeps a root from matching a longer name that merely begins the same. For
  // "ChatCanvas/MsgPanel" the root is ChatCanvas and FindChild gets "MsgPanel".
  auto find = [](const std::string& path) {
    engine::GameObject* go = nullptr;
    for (auto* root : engine::SceneRoots()) {
      if (path == root->name()) go = root;
      if (path.rfind(root->name() + "/", 0) == 0) go = root->FindChild(path.substr(root->name().size() + 1));
    }
    return go;
  };
  engine::GameObject* menu = find("VoiceCanvas/VoiceChat/ChatMenu");
  ASSERT_NE(menu, nullptr);
  engine::GameObject* name = find("MyKestoCanvas/SidePanel/PlayerNameTxt");
  ASSERT_NE(name, nullptr);
  // Matters skips empty texts, so without a name written here the label would never be compared
  // and `sawName` would stay false.
  name->GetComponent<ui::Text>()->text = "Annabelle Northwood";
  for (const char* screenPath : {"MyKestoCanvas", "WaitingRoomCanvas/PlayersListScreen", "ChatCanvas/MsgPanel", "QuizCanvas"}) {
    engine::GameObject* screen = find(screenPath);
    ASSERT_NE(screen, nullptr) << screenPath;
    // This must come before the two loops below: they switch the tested screen's ancestors back
    // on, and in the other order its canvas would end up off.
    for (auto* root : engine::SceneRoots())
      if (root->GetComponent<ui::Canvas>()) root->SetActive(root->name() == "VoiceCanvas");
    for (auto* p = screen; p; p = p->parent()) p->SetActive(true);
    for (auto* p = menu; p; p = p->parent()) p->SetActive(true);
    for (const Size size : {Size{1280, 720}, Size{1920, 1080}, Size{1024, 768}}) {
      ui::Screen::SetSize(size.w, size.h);
      engine::RunFrames(40, 1.0 / 60);
      ui::LayoutSystem::ForceUpdate();
      std::vector<engine::GameObject*> controls, items;
      Collect(menu, controls);
      Collect(screen, items);
      ASSERT_GE(controls.size(), 4u);
      bool sawName = false;
      for (auto* item : items) {
        sawName = sawName || item == name;
        const ui::Rect b = ui::RectTransform::Of(item)->worldRect();
        for (auto* control : controls) {
          // Only the menu's buttons can fail the test, but they are compared with everything
          // collected from the screen, texts included.
          if (!control->GetComponent<ui::Button>()) continue;
          const ui::Rect a = ui::RectTransform::Of(control)->worldRect();
          // Strict comparisons let edges touch: a control at x 100 with width 50 does not overlap
          // an item starting at x 150.
          const bool overlap =
              a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
          EXPECT_FALSE(overlap) << screenPath << " at " << size.w << "x" << size.h << ": " << control->name()
                                << " covers " << item->name();
        }
      }
      if (std::string(screenPath) == "MyKestoCanvas") {
        EXPECT_TRUE(sawName) << "the player's name is on the board";
      }
    }
  }
}

}  // namespace

namespace {

// The root counts as inside itself, and a null object is inside nothing.
bool Inside(engine::GameObject* go, engine::GameObject* root) {
  for (auto* p = go; p; p = p->parent())
    if (p == root) return true;
  return false;
}

}  // namespace

// A popup of the board takes every tap over it: no button of the board's screen (the turn tutorial's "?",
// added to the canvas after the popups were built, say) is drawn above it.
TEST_F(Screens, TheBoardsPopupsLieAboveEveryButtonOfTheBoard) {
  engine::GameObject& board = support::SceneDriver::Require("MyKestoCanvas");
  // With the other canvases off, nothing outside the board can take the hit tested below.
  for (auto* root : engine::SceneRoots())
    if (root->GetComponent<ui::Canvas>()) root->SetActive(root == &board);
  const char* popups[] = {"EndSessionPanel", "RulesPanel", "AllPlayersPanel"};
  for (const char* name : popups) {
    engine::GameObject* popup = board.FindChild(name);
    ASSERT_NE(popup, nullptr) << name;
    // One popup at a time, so another popup cannot hide the button. The std::string makes this
    // compare the characters; two plain pointers would compare addresses.
    for (const char* other : popups) board.FindChild(other)->SetActive(other == std::string(name));
    engine::RunFrames(40, 1.0 / 60);
    ui::LayoutSystem::ForceUpdate();
    const ui::Rect area = ui::RectTransform::Of(popup)->worldRect();
    std::vector<engine::GameObject*> items;
    Collect(&board, items);
    int covered = 0;
    for (auto* go : items) {
      if (!go->GetComponent<ui::Button>() || Inside(go, popup)) continue;
      const ui::Vector2 at = support::SceneDriver::CenterOf(*go);
      // A button is judged by its centre alone, so one that the popup covers only partly, with its
      // centre outside, is passed over.
      if (at.x < area.x || at.x > area.x + area.width || at.y < area.y || at.y > area.y + area.height) continue;
      ++covered;
      engine::GameObject* hit = support::SceneDriver::HitAt(at);
      // Any object of the popup will do, its bare panel included. Hitting nothing also fails,
      // because the tap would then not be caught by the popup.
      EXPECT_TRUE(hit && Inside(hit, popup)) << go->name() << " takes a tap over " << name << " (hit: "
                                             << (hit ? hit->name() : "nothing") << ")";
    }
    EXPECT_GT(covered, 0) << name << " covers no button of the board: the check saw nothing";
  }
}
