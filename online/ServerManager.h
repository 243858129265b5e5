#pragma once
// The master client's side of the room protocol: turns the board's bus messages into remote calls to every
// device's ClientManager, keeps the finishing order and collects the final player records.
#include <optional>
#include <string>
#include <vector>

#include "core/User.h"
#include "engine/Ref.h"
#include "net/realtime/Network.h"

namespace zorvik {

inline constexpr int kClientManagerViewId = 1;
inline constexpr int kServerManagerViewId = 2;

class ServerManager : public realtime::NetworkBehaviour {
 public:
  static engine::Ref<ServerManager> Instance;
  // The report endpoint (the content service's host is prepended by the app's settings).
  static std::string sendLinkReport;
  static const std::string& SendLinkReport() { return sendLinkReport; }

  engine::Ref<realtime::NetworkView> clientRoomView;
  int m_TotalFinalPlayersScoreSubmitted = 0;
  std::vector<User> AllUsersDataList;
  int m_TotalPlayersScoreSubmitted = 0;
  bool m_IsGameOver = false;

  std::string roomName() const;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void OnNetworkSerializeView(realtime::Stream&, const realtime::MessageInfo&) override {}

  // --- senders (bus) ---
  void SendPlayerPinsColorList(const std::string& colorJson);
  void SendRestartTurnTimer();
  void SendQuestionAskedStatus();
  void SendIMoved(const std::string& moveJson);
  void KillOthersPlayerPin(const std::string& killJson);
  void SendPlayerFinishListToAllClients();
  void SendLastPlayerToSendFinishData();
  void LoadBoardGameForClients();
  void ForwardClientRemainingTime(float remainingTime);

  // --- remote calls handled here ---
  void ReceivePlayerGameFinishData(std::optional<std::string> finishJson);
  // Every device keeps every final record (the master role can pass before the game ends); only the
  // master posts. One record per sender.
  void ReceiveFinalScoreFromClient(std::optional<std::string> userJson, const realtime::MessageInfo& info);
  void ReceiveBoardLoadFromClient();
  void SendClientRemainingTime();
  void SendClientRoomName(std::optional<std::string> askerNickName);

  void PostReportData();
  // The end of the game and the report follow the players still present, so both are tested again
  // whenever a player leaves or the master changes (not only when a finish or final record arrives).
  // The report test runs on every device, so all agree on whether this game's report is settled.
  void RecheckGameEndOnMaster();

  // The unused 20-second countdown.
  void StartTimer();
  void StopTimer();

 private:
  engine::Routine _StartQuestionTimer();
  bool Send(std::string_view method, realtime::Target target);
  template <class... A>
  bool Send(std::string_view method, realtime::Target target, A&&... args);
  int RoomPlayerCount() const;
  // The report goes once every player still in the room has sent a final record; on the master it is
  // posted, elsewhere only marked settled.
  void TryPostReport();
  int lastPlayerRequestAt_ = -1;  // the room count at which the last-player request went out
  std::vector<int> recordSenders_;  // service sequence numbers of the players whose record is in
};

}  // namespace zorvik
