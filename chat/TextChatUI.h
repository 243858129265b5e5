#pragma once
// The voice service's text panel of the room channel: typed text goes to the room's voice channel; every
// received message becomes one line under the scroll content, with sender, text and time.
#include <chrono>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "net/voice/VoiceServiceManager.h"
#include "ui/Button.h"
#include "ui/InputField.h"
#include "ui/ScrollRect.h"
#include "ui/Text.h"

namespace zorvik {

struct VoiceTextMessage {
  std::string SenderId;     // the sender's display name on the voice service
  std::string MessageText;
  std::string MessageId;    // the message's key on the voice service
  VoiceTextMessage(std::string senderId, std::string messageText, std::string messageId)
      : SenderId(std::move(senderId)), MessageText(std::move(messageText)), MessageId(std::move(messageId)) {}
};

class TextChatUI : public engine::Component {
 public:
  engine::Ref<voicenet::VoiceServiceManager> _voiceServiceManager;
  static constexpr const char* LobbyChannelName = "lobbyChannel";
  voicenet::ChannelId _lobbyChannelId;
  std::vector<VoiceTextMessage> _lobbyMessages;
  std::vector<engine::Ref<engine::GameObject>> _messageObjPool;
  engine::Ref<ui::ScrollRect> _textChatScrollRect;
  engine::Ref<engine::GameObject> ChatContentObj;
  std::string MessageObject;  // the line template: carries a text component
  engine::Ref<ui::Button> EnterButton;
  engine::Ref<ui::InputField> MessageInputField;

  void Awake() override;
  void OnDestroy() override;
  void SubmitTextToVoiceChannel();

  struct Line {
    ui::TextAnchor alignment;
    std::string text;
  };
  // The line a message is shown as; names and texts are shown literally, whatever markup they hold.
  static Line FormatLine(const std::string& sender, const std::string& message, bool fromSelf,
                         std::chrono::system_clock::time_point received);
  // A date and time in the device's default form, local time: "3/7/2026 4:05:09 PM".
  static std::string DefaultDateTimeText(std::chrono::system_clock::time_point t);

 private:
  voicenet::VoiceServiceManager* Service() const;
  void OnParticipantAdded();
  void OnTextMessage(const voicenet::TextMessage& message);
  engine::Routine ScrollToBottom();
};

}  // namespace zorvik
