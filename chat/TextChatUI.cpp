/*
 * Sends typed text to the room's voice channel and turns received messages into formatted lines in
 * a scroll view. Awake clears old lines and hooks up the input field, the button and the service's
 * events; both ways of submitting end in SubmitTextToVoiceChannel, which finds the channel by the
 * room's name. Sending draws nothing: OnTextMessage creates the line when the service reports a
 * message, the player's own included. _lobbyChannelId is the state shared by Awake, the
 * participant handler and the submit path.
 */
#include "chat/TextChatUI.h"

#include <ctime>

#include "chat/VoiceChatManager.h"
#include "engine/Log.h"
#include "engine/Templates.h"
#include "online/LobbyManager2.h"
#include "text/Markup.h"
#include "ui/EventSystem.h"

namespace zorvik {

using engine::Log;
using voicenet::VoiceServiceManager;

namespace {
// Without a lobby instance the name is empty, and callers then compare channel names with an empty
// string.
std::string RoomChannel() {
  return LobbyManager2::Instance ? LobbyManager2::Instance->CreatedRoomNameForVoice() : std::string();
}

// Fills {0}, {1}, {2} once each, left to right: what a value brings in is never read as a placeholder.
std::string FillOnce(const std::string& format, const std::vector<std::string>& values) {
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    // The closing brace must lie inside the format and the digit must index an existing value;
    // otherwise the brace is copied as ordinary text. With format "{0}: {1}" and values "a{1}" and
    // "b" the result is "a{1}: b", because only the format is scanned, not the output.
    if (format[i] == '{' && i + 2 < format.size() && format[i + 2] == '}' && format[i + 1] >= '0' &&
        size_t(format[i + 1] - '0') < values.size()) {
      out += values[size_t(format[i + 1] - '0')];
      i += 2;
    } else {
      out += format[i];
    }
  }
  return out;
}
}  // namespace

std::string TextChatUI::DefaultDateTimeText(std::chrono::system_clock::time_point t) {
  const std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  // Maps the 24-hour clock to 12 hours: 0 and 12 both give 12, and 13 gives 1; AM or PM is chosen
  // below from the unreduced hour.
  const int hour12 = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d/%d/%d %d:%02d:%02d %s", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900, hour12,
                tm.tm_min, tm.tm_sec, tm.tm_hour < 12 ? "AM" : "PM");
  return buf;
}

TextChatUI::Line TextChatUI::FormatLine(const std::string& sender, const std::string& message, bool fromSelf,
                                        std::chrono::system_clock::time_point received) {
  // Escaping comes before the templates are filled, so the colour and size tags in the templates
  // are the only live markup in the line.
  const std::string who = text::Markup::escape(sender), what = text::Markup::escape(message);
  const std::string when = DefaultDateTimeText(received);
  // The status tests read the raw text: the LAN manager's announcements arrive in that form.
  if (message.find("<Open>") != std::string::npos)
    return {ui::TextAnchor::MiddleLeft,
            FillOnce("<color=#FFFFFF>{0} has begun hosting a match.</color>\n<color=#FFFFFF><size=0>{1}</size></color>",
                     {who, when})};
  // Status lines replace the message text with a fixed sentence and are left-aligned even when the
  // player sent them. The opening test runs first, so a text holding both marks shows as an
  // opening.
  if (message.find("<Closed>") != std::string::npos)
    return {ui::TextAnchor::MiddleLeft,
            FillOnce("<color=#FFFFFF>{0}'s match has ended.</color>\n<color=#FFFFFF><size=0>{1}</size></color>",
                     {who, when})};
  // The player's own lines are mirrored: right-aligned, text first and name after it.
  if (fromSelf)
    return {ui::TextAnchor::MiddleRight,
            FillOnce("{0} :<color=#FFFFFF>{1} </color>\n<color=#FFFFFF><size=15>{2}</size></color>", {what, who, when})};
  return {ui::TextAnchor::MiddleLeft,
          FillOnce("<color=#FFFFFF>{0} </color>: {1}\n<color=#FFFFFF><size=15>{2}</size></color>", {who, what, when})};
}

// Prefers the current service instance and falls back on the one stored in Awake, so callers must
// still handle null.
VoiceServiceManager* TextChatUI::Service() const {
  if (VoiceServiceManager* live = VoiceServiceManager::Instance()) return live;
  return _voiceServiceManager.get();
}

void TextChatUI::Awake() {
  _textChatScrollRect = gameObject()->GetComponentInChildren<ui::ScrollRect>(true);
  _voiceServiceManager = VoiceServiceManager::Instance();
  for (auto& line : _messageObjPool)
    if (line) engine::Destroy(line.get());
  _messageObjPool.clear();
  _lobbyMessages.clear();
  if (MessageInputField) {
    MessageInputField->SetText("");
    MessageInputField->Select();
    MessageInputField->ActivateInputField();
    // Ending the edit and pressing the button may both fire for one message. The first successful
    // send empties the field, so the second call finds no text and stops.
    MessageInputField->onEndEdit.AddListener(this, [this](const std::string&) { SubmitTextToVoiceChannel(); });
  }
  if (EnterButton) EnterButton->onClick.AddListener(this, [this] { SubmitTextToVoiceChannel(); });
  VoiceServiceManager* m = Service();
  if (!m) {
    Log::Error("TextChatUI: no voice service manager in the scene");
    return;
  }
  m->OnParticipantAdded.Subscribe(this, [this](std::string, voicenet::ChannelId, voicenet::Participant) {
    OnParticipantAdded();
  });
  m->OnTextMessageReceived.Subscribe(this, [this](std::string, voicenet::TextMessage msg) { OnTextMessage(msg); });
  m->OnArchivedMessage.Subscribe(this, [](voicenet::TextMessage msg) { Log::Info(msg.message); });
  const std::string room = RoomChannel();
  // The room channel may already be active when this panel wakes, in which case the id is taken
  // here without waiting for a participant event.
  for (const auto& s : m->activeChannels())
    if (s->channel().name == room) {
      _lobbyChannelId = s->key();
      break;
    }
}

void TextChatUI::OnDestroy() {
  if (VoiceServiceManager* m = _voiceServiceManager.get()) {
    m->OnParticipantAdded.UnsubscribeAll(this);
    m->OnTextMessageReceived.UnsubscribeAll(this);
    m->OnArchivedMessage.UnsubscribeAll(this);
  }
  if (EnterButton) EnterButton->onClick.RemoveAllListeners();
  if (MessageInputField) MessageInputField->onEndEdit.RemoveAllListeners();
}

// Takes the first active channel whatever its name. This is provisional: SubmitTextToVoiceChannel
// looks the room up by name before it sends.
void TextChatUI::OnParticipantAdded() {
  if (VoiceServiceManager* m = Service())
    if (auto* first = m->activeChannels().first()) _lobbyChannelId = first->key();
}

void TextChatUI::SubmitTextToVoiceChannel() {
  if (!MessageInputField) return;
  const std::string typed = MessageInputField->text();
  if (typed.empty()) {
    Log::Info("TextChatUI: nothing to send");
    return;
  }
  VoiceServiceManager* m = Service();
  if (!m) return;
  const auto& channels = m->activeChannels();
  if (!channels.empty()) {
    // Clearing the id first keeps a message from going to an earlier channel when none of the
    // active ones carries the room's name. With no active channels the stored id is left as it
    // was.
    _lobbyChannelId = voicenet::ChannelId();
    const std::string room = RoomChannel();
    for (const auto& s : channels)
      if (s->channel().name == room) {
        _lobbyChannelId = s->key();
        break;
      }
  }
  if (_lobbyChannelId.empty()) {
    Log::Info("lobbychannelid not found! " + std::to_string(channels.size()));
    return;
  }
  m->sendTextMessage(typed, _lobbyChannelId);
  // The field is emptied only after the send call; when no channel was found above, the typed text
  // stays for another try.
  MessageInputField->SetText("");
  MessageInputField->Select();
}

void TextChatUI::OnTextMessage(const voicenet::TextMessage& message) {
  // The message is recorded before its line is created, so it is kept even if the template cannot
  // be instantiated.
  _lobbyMessages.emplace_back(message.senderDisplayName, message.message, message.key);
  engine::GameObject* line = engine::Instantiate(std::string_view(MessageObject), ChatContentObj.get());
  if (!line) return;
  _messageObjPool.emplace_back(line);
  const Line shown = FormatLine(message.senderDisplayName, message.message, message.fromSelf, message.receivedTime);
  if (auto* t = line->GetComponentInChildren<ui::Text>(true)) {
    t->alignment = shown.alignment;
    t->text = shown.text;
  }
  // Only the player's own message scrolls the view, so someone reading older lines is not pulled
  // away by what others write.
  if (message.fromSelf) StartRoutine(ScrollToBottom());
  if (VoiceChatManager* voice = VoiceChatManager::Instance.get()) voice->ShowNewMsgNotification();
}

engine::Routine TextChatUI::ScrollToBottom() {
  // The new line was added during this frame; the position is set once the frame has ended.
  co_await engine::EndOfFrame();
  if (_textChatScrollRect) _textChatScrollRect->SetNormalizedPosition({0, 0});
  co_await engine::NextFrame();
}

}  // namespace zorvik
