// The lobby's notes in the real main scene: the waiting-for-connection note, the no-internet panel and the
// room-connection-lost popup, each shown when its time comes and closed by its button.
#include <gtest/gtest.h>

#include <string>

#include "content/UpdateDataParser.h"
#include "device/Device.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "online/LobbyManager2.h"
#include "scene/MainScene.h"
#include "tests/online/OnlineHarness.h"
#include "ui/RectTransform.h"

namespace zorvik::onlinetest {
namespace {

using support::SceneDriver;

constexpr const char* kNote = "WaitingForConnectionCanvas/WaitingForConnection";
constexpr const char* kNoInternet = "NoInternetCanvas/NoInternetPanel";
constexpr const char* kNoInternetBody = "NoInternetCanvas/NoInternetPanel/Holder/Body";

class LobbyNotes : public OnlineTest {};

TEST_F(LobbyNotes, WaitingForConnectionShowsUntilTheMasterServerIsReached) {
  Step(4.6);
  EXPECT_TRUE(SceneDriver::IsActive(kNote));
  EXPECT_TRUE(SceneDriver::IsActive("RegistrationCanvas"));
  LobbyManager2::Instance->ConnectToMasterServer();
  ASSERT_TRUE(RunUntil([this] { return client().inLobby(); }));
  EXPECT_FALSE(SceneDriver::IsActive(kNote));

  // A restart keeps the connection and nobody reports the master server again: the note stays off.
  engine::Ref<engine::GameObject> before(engine::GameObject::Find("WaitingForConnectionCanvas"));
  LobbyManager2::Instance->RestartScene();
  ASSERT_TRUE(RunUntil([] { return engine::Log::Contains("Loading Registration Scene"); }));
  Step(1.0);
  ASSERT_TRUE(client().isConnected());
  ASSERT_FALSE(before);  // the scene was built again
  ASSERT_TRUE(engine::GameObject::Find("WaitingForConnectionCanvas"));
  EXPECT_FALSE(SceneDriver::IsActive(kNote));
}

TEST_F(LobbyNotes, WaitingForConnectionMakesWayForTheDisconnectedPopup) {
  Step(4.6);
  ASSERT_TRUE(SceneDriver::IsActive(kNote));
  server.reset();  // nobody listens
  LobbyManager2::Instance->ConnectToMasterServer();
  ASSERT_TRUE(RunUntil([] { return SceneDriver::IsActive("ConnectionCanvas/DisconnectedPopup"); }, 8.0));
  EXPECT_FALSE(SceneDriver::IsActive(kNote));
}

struct ReachabilityOff {
  ReachabilityOff() { device::SetReachabilityOverride(true, device::NetworkReachability::NotReachable); }
  ~ReachabilityOff() { device::SetReachabilityOverride(false); }
};

TEST_F(LobbyNotes, ADownloadAskedForWithoutANetworkShowsTheNoInternetPanel) {
  Step(4.6);
  ASSERT_FALSE(SceneDriver::IsActive(kNoInternet));
  ReachabilityOff off;
  UpdateDataParser::Instance->ShowHideDownloadConfirmation(true);
  Step(0.5);
  ASSERT_TRUE(driver.Tap("ContentCanvas/DownloadConfirmation/DownloadConfirmationPanel/YesBtn"));
  Step(1.0);
  ASSERT_TRUE(SceneDriver::IsActive(kNoInternet));
  EXPECT_FALSE(UpdateDataParser::Instance->RunInProgress());
  auto* body = ui::RectTransform::Of(&SceneDriver::Require(kNoInternetBody));
  EXPECT_FLOAT_EQ(body->localScale.x, 1.0f);  // popped up in full

  ASSERT_TRUE(driver.Tap(std::string(kNoInternetBody) + "/CloseBtn"));
  Step(0.1);
  EXPECT_FALSE(SceneDriver::IsActive(kNoInternet));
  EXPECT_FLOAT_EQ(body->localScale.x, 0.0f);

  // Asked again, it opens from nothing to full size once more.
  UpdateDataParser::Instance->DownloadCampainsUpdData();
  ASSERT_TRUE(SceneDriver::IsActive(kNoInternet));
  Step(1.0);
  EXPECT_FLOAT_EQ(body->localScale.x, 1.0f);
}

// Offered to the scene: shown when asked, closed by its button.
TEST_F(LobbyNotes, RoomConnectionLostPopupClosesWithItsButton) {
  constexpr const char* kPopup = "RoomConnectionLostPopupCanvas/RoomConnectionLostPopup";
  Step(4.6);
  ASSERT_FALSE(SceneDriver::IsActive(kPopup));
  LobbyManager2::Instance->ShowRoomConnectionLostPopup();
  Step(0.5);
  ASSERT_TRUE(SceneDriver::IsActive(kPopup));
  EXPECT_FALSE(SceneDriver::TextOf(std::string(kPopup) + "/Panel/Text").empty());
  ASSERT_TRUE(driver.Tap(std::string(kPopup) + "/Panel/CloseBtn"));
  Step(0.1);
  EXPECT_FALSE(SceneDriver::IsActive(kPopup));
}

}  // namespace
}  // namespace zorvik::onlinetest
