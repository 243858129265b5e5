// The lobby's leave-and-wait routines against the real client, frame by frame at 60 and at
// 1000 frames per second: each sees a frame in neither room nor lobby, then the master handling
// rejoins the lobby, and a new room can be joined. Nothing may hang.
#include <gtest/gtest.h>

#include "platform/net/realtime/Bots.h"
#include "services/realtime/TestServer.h"

using namespace rttest;
using realtime::ClientState;

namespace {

// The lobby's master handling: on every connected-to-master, leave a lobby if in one, then join.
struct MasterHandling : realtime::CallbackTarget {
  realtime::Client* client = nullptr;
  void OnConnectedToMaster() override {
    if (client->inLobby()) client->leaveLobby();
    client->joinLobby();
  }
};

enum class Routine { LeaveRoomToJoinNew, LeaveRoomAndLobbyRedirectToRegistration };

}  // namespace

TEST(RealtimeLeaveRejoin, RoutinesFinishAtSixtyAndAThousandFps) {
  for (int fps : {60, 1000}) {
    for (Routine routine : {Routine::LeaveRoomToJoinNew, Routine::LeaveRoomAndLobbyRedirectToRegistration}) {
      std::string trace = "fps ";
      trace += std::to_string(fps);
      trace += routine == Routine::LeaveRoomToJoinNew ? " join-new" : " redirect";
      SCOPED_TRACE(trace);
      TestServer ts;
      Bot host("H", ts.port()), a("A", ts.port());
      MasterHandling handling;
      handling.client = a.client.get();
      a.client->AddCallbackTarget(&handling);
      ASSERT_TRUE(host.client->connectUsingSettings());
      ASSERT_TRUE(a.client->connectUsingSettings());
      ASSERT_TRUE(PumpUntil({&host, &a}, [&] { return a.client->inLobby() && host.client->isConnectedAndReady(); }));
      ASSERT_TRUE(host.client->createRoom("next", {4, true, true}));
      ASSERT_TRUE(a.client->createRoom("first", {4, true, true}));
      ASSERT_TRUE(PumpUntil({&host, &a}, [&] { return a.client->inRoom() && host.client->inRoom(); }));

      // Frame loop: pump (service phase), then the routine's once-a-frame checks.
      const auto dt = std::chrono::microseconds(1000000 / fps);
      const int frameLimit = fps / 5;  // 0.2 s of frames
      int step = 0, frame = 0;
      bool sawNeither = false;
      auto& c = *a.client;
      if (c.inRoom()) c.leaveRoom();
      if (c.inLobby()) c.leaveLobby();
      for (; frame < frameLimit && step < 3; ++frame) {
        auto frameStart = std::chrono::steady_clock::now();
        host.Pump();
        a.Pump();
        if (step == 0) {
          // LeaveRoomToJoinNew waits while in a room, then while in a lobby; the redirect waits
          // until in neither. Both need one frame with both flags false.
          bool done = routine == Routine::LeaveRoomToJoinNew ? (!c.inRoom() && !c.inLobby())
                                                             : !(c.inRoom() || c.inLobby());
          if (done) {
            sawNeither = true;
            step = 1;
          }
        }
        if (step == 1 && (c.isConnectedAndReady() || c.inLobby() || c.clientState() == ClientState::JoinedLobby) &&
            c.inLobby()) {
          if (routine == Routine::LeaveRoomToJoinNew) {
            ASSERT_TRUE(c.joinRoom("next"));
            step = 2;
          } else {
            step = 3;
          }
        }
        if (step == 2 && c.inRoom()) step = 3;
        std::this_thread::sleep_until(frameStart + dt);
      }
      EXPECT_TRUE(sawNeither);
      EXPECT_EQ(step, 3) << "did not finish within " << frameLimit << " frames";
      if (routine == Routine::LeaveRoomToJoinNew) {
        EXPECT_EQ(c.currentRoom() ? c.currentRoom()->name() : "", "next");
        EXPECT_EQ(a.Order(), "1,2");
      } else {
        EXPECT_EQ(c.clientState(), ClientState::JoinedLobby);
      }
    }
  }
}
