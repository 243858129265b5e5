#pragma once
// The room's text chat: owns the chat client, the room channel and the chat panel (open button, message
// area, input field, close button). The lobby connects it on room entry; the room protocol names the channel.
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "media/Audio.h"
#include "media/AudioClip.h"
#include "net/chat/ChatClient.h"
#include "ui/InputField.h"
#include "ui/Math.h"
#include "ui/Text.h"

namespace zorvik {

class ChatManager : public engine::Component, public chatnet::ChatListener {
 public:
  std::shared_ptr<chatnet::ChatClient> chatClient;
  engine::Ref<ui::InputField> msgInput;
  engine::Ref<ui::Text> allMsgTxtArea;
  engine::Ref<engine::GameObject> msgPanel;
  std::string chatAppId;
  engine::Ref<engine::GameObject> closeBtn;
  engine::Ref<engine::GameObject> chatCanvas;
  engine::Ref<engine::GameObject> openChatBtn;
  static engine::Ref<ChatManager> Instance;
  std::string channelName;
  std::string gameNameForRoom;
  engine::Ref<media::AudioSource> audioSource;
  std::shared_ptr<media::AudioClip> notifySound;
  bool isConnectd = false;
  ui::Vector3 chatBtnMinimizedScaled{1, 1, 1};
  int textTruncateLimit = 20;
  // The middle part of the room's full name; equal on every device that should meet.
  std::string roomGroupText = "Live";

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void GetConnected();
  void CanChatWithPlayers();
  void UpdateChannelName(const std::string& cName);
  void DisconnectChat();
  void HideChatCanvas();
  void ShowHideChatBtn(bool show);
  void OpenChatMenu();
  void closeChatBtn();
  void SendMessage();
  void Connect() {}

  // The sender as shown: the user id up to its first "_".
  static std::string ShownSender(const std::string& userId);
  // At most maxChars characters (UTF-8), then "..." when cut.
  static std::string Truncate(const std::string& value, int maxChars);
  // The line a batch of messages appends to the message area.
  static std::string BatchLine(const std::vector<std::string>& senders, const std::vector<std::string>& messages);

  // chatnet::ChatListener
  void onChatStateChange(chatnet::ChatState state) override;
  void onConnected() override;
  void onDisconnected() override;
  void onGetMessages(const std::string& channel, const std::vector<std::string>& senders,
                     const std::vector<std::string>& messages) override;
  void onUserSubscribed(const std::string& channel, const std::string& userId) override;
  void onStatusUpdate(const std::string& userId, int status, bool gotMessage, const std::string& message) override;

 private:
  engine::Routine TryToReconnectChat();
  void Notify();
  void Append(const std::string& s);
  ui::Color openChatBtnColor_{1, 1, 1, 1};
};

}  // namespace zorvik
