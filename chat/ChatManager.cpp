/*
 * Runs the chat session of a room and shows its traffic in the chat panel. GetConnected creates a
 * client with this component as its listener, and Update services it every frame. Once connected,
 * onConnected subscribes to channelName, so the name has to be set by then, by Start or
 * UpdateChannelName. Incoming messages, joins and status changes are appended to one shared
 * message area. After a lost connection, onDisconnected starts a delayed routine that calls
 * GetConnected again, provided the player is still in the room.
 */
#include "chat/ChatManager.h"

#include "chat/NotifyPulse.h"

#include "content/ContentStore.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "net/realtime/Client.h"
#include "text/Utf8.h"
#include "tween/UiTweens.h"
#include "ui/Graphic.h"
#include "ui/RectTransform.h"

namespace zorvik {

using engine::Log;

engine::Ref<ChatManager> ChatManager::Instance;

namespace {

// An unassigned reference is ignored, so callers need not check which panel parts exist.
void Show(const engine::Ref<engine::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}

// Upper case by code point, the same on every device whatever its locale.
std::string UpperInvariant(const std::string& s) {
  std::u32string cps = text::DecodeUtf8(s);
  for (char32_t& c : cps) {
    // Covers ASCII, Latin-1 and basic Cyrillic, where capitals sit 0x20 lower. 0xF7 is the
    // division sign, not a letter, and is left out. The next branch handles letters such as
    // U+0451, which becomes U+0401. Other characters pass unchanged.
    if ((c >= U'a' && c <= U'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x430 && c <= 0x44F)) c -= 0x20;
    else if (c >= 0x450 && c <= 0x45F) c -= 0x50;
  }
  return text::EncodeUtf8(cps);
}

// Asks the realtime client, not the chat client, so the answer holds while the chat itself is
// down.
bool InRoom() { return realtime::Client::Default().inRoom(); }

}  // namespace

void ChatManager::Awake() {
  // The first instance stays and a later duplicate destroys itself. The matching check in
  // OnDestroy keeps the duplicate from clearing the first one's Instance.
  if (Instance && Instance.get() != this) {
    engine::Destroy(this);
    return;
  }
  Instance = this;
  if (auto* img = openChatBtn ? openChatBtn->GetComponent<ui::Image>() : nullptr) openChatBtnColor_ = img->color;
}

void ChatManager::Start() {
  // There is no separator before the campaign: game "Quiz", group "Live" and campaign "7" give
  // "Quiz_LIVE7". Devices meet only if all three parts agree.
  channelName = gameNameForRoom + "_" + UpperInvariant(roomGroupText) + ContentStore::SelectedCampaign();
  if (chatAppId.empty()) {
    Log::Error("No chatapp id provided ");
    return;
  }
  audioSource = gameObject()->GetComponent<media::AudioSource>();
}

void ChatManager::Update() {
  // Keep the client alive through the pump: a callback may replace it.
  if (std::shared_ptr<chatnet::ChatClient> c = chatClient) c->service();
}

void ChatManager::OnDestroy() {
  // Detach comes first because the client was given this object as its listener, and the copy held
  // in Update can outlive the reset.
  if (chatClient) chatClient->detachListener();
  chatClient.reset();
  if (Instance.get() == this) Instance.reset();
}

// Starts a new client on every call. Success is reported later through onConnected, which sets
// isConnectd and subscribes.
void ChatManager::GetConnected() {
  Log::Info("trying to connect");
  // The old client closes silently when dropped; the server keeps only the newest session per user id.
  if (chatClient) chatClient->detachListener();
  chatClient = std::make_shared<chatnet::ChatClient>(this);
  if (!chatClient->connect(chatAppId, "1", realtime::Client::Default().localPlayer().nickName()))
    Log::Error("Chat connect refused: check the chat app id and the nickname");
  chatClient->setOnlineStatus(2, "Connected");
}

void ChatManager::CanChatWithPlayers() { Show(openChatBtn, true); }

// Without a client the name is only stored, and onConnected subscribes to it later. Sending and
// DisconnectChat also use the latest name.
void ChatManager::UpdateChannelName(const std::string& cName) {
  if (cName.empty()) {
    Log::Error("Ignored an empty chat channel name");
    return;
  }
  channelName = cName;
  if (chatClient) {
    chatClient->subscribe({cName});
    chatClient->setOnlineStatus(2, "Connected");
  }
  Log::Info("Updated Channel name: " + cName);
}

void ChatManager::DisconnectChat() {
  // A pending reconnect or a connect still under way must not bring the chat back outside the room.
  StopRoutine("TryToReconnectChat");
  if (!isConnectd) {
    Log::Info("Chat is not connected, nothing to disconnect");
    // Drops a client that is still connecting. Its listener is detached, so onDisconnected cannot
    // hide the button and that is done here.
    if (chatClient && chatClient->state() != chatnet::ChatState::Disconnected) {
      chatClient->detachListener();
      chatClient.reset();
      Show(openChatBtn, false);
    }
    return;
  }
  Log::Info("Disconnecting chat from channel " + channelName);
  // Leaves the channel while the session is still up. The client is kept, and the button and
  // isConnectd are left to onDisconnected, which decides on a reconnect by whether the player is
  // in the room at that moment.
  chatClient->unsubscribe({channelName});
  chatClient->disconnect();
}

void ChatManager::HideChatCanvas() { Show(chatCanvas, false); }

void ChatManager::ShowHideChatBtn(bool show) { Show(openChatBtn, show); }

void ChatManager::OpenChatMenu() {
  Show(closeBtn, true);
  Show(msgPanel, true);
  // The body was shrunk to nothing by the last close: grow it back in.
  if (msgPanel && msgPanel->childCount() > 0)
    if (auto* rt = msgPanel->GetChild(0)->GetComponent<ui::RectTransform>())
      if (rt->localScale.x < 1) tween::ScaleTo(rt, ui::Vector3{1, 1, 1}, 0.2f);
}

void ChatManager::closeChatBtn() {
  Show(closeBtn, false);
  Show(msgPanel, false);
  // Child 0 is the panel's body. Its zero scale is what makes OpenChatMenu animate it the next
  // time.
  if (msgPanel && msgPanel->childCount() > 0)
    if (auto* rt = msgPanel->GetChild(0)->GetComponent<ui::RectTransform>()) rt->localScale = {0, 0, 0};
  Show(openChatBtn, true);
}

void ChatManager::SendMessage() {
  if (!msgInput) return;
  const std::string typed = msgInput->text();
  if (typed.find_first_not_of(" \t\r\n") == std::string::npos) return;  // nothing to say
  // A refused send keeps the text so the player can send it once the chat is back.
  if (!chatClient || !chatClient->publishMessage(channelName, typed)) {
    Log::Error("Chat message not sent: not connected");
    return;
  }
  // The sent text is not appended here; lines reach the message area only through the listener
  // callbacks.
  msgInput->SetText("");
}

std::string ChatManager::ShownSender(const std::string& userId) {
  // "Ann_42" is shown as "Ann"; an id that starts with "_" gives an empty name.
  const size_t cut = userId.find('_');
  return cut == std::string::npos ? userId : userId.substr(0, cut);
}

std::string ChatManager::Truncate(const std::string& value, int maxChars) {
  // A negative limit means no cut. The dots come on top of the limit: "Hello" with 3 gives
  // "Hel...", six characters.
  if (maxChars < 0 || text::CodePointCount(value) <= static_cast<size_t>(maxChars)) return value;
  return text::SubstringCodePoints(value, 0, static_cast<size_t>(maxChars)) + "...";
}

// Senders and messages pair by index: Ann_1 with "hi" and Bob_2 with "yo" give "Ann: hi, Bob: yo,
// ", trailing separator included. A message without a sender keeps an empty name.
std::string ChatManager::BatchLine(const std::vector<std::string>& senders, const std::vector<std::string>& messages) {
  std::string line;
  for (size_t i = 0; i < messages.size(); ++i) {
    const std::string sender = i < senders.size() ? ShownSender(senders[i]) : std::string();
    line += sender + ": " + messages[i] + ", ";
  }
  return line;
}

void ChatManager::Append(const std::string& s) {
  if (allMsgTxtArea) allMsgTxtArea->text += s;
}

void ChatManager::onChatStateChange(chatnet::ChatState state) {
  Log::Info(std::string("OnchatStateChange += ") + chatnet::ToString(state));
}

void ChatManager::onConnected() {
  isConnectd = true;
  Log::Info("connected to chat successfully" + channelName);
  if (chatClient) {
    chatClient->subscribe({channelName});
    chatClient->setOnlineStatus(2, "Connected");
  }
  Show(openChatBtn, true);
}

void ChatManager::onDisconnected() {
  Log::Info("!@!! Chat Disconnected !@!!");
  if (chatClient) chatClient->setOnlineStatus(0, "Disconnected");
  Show(openChatBtn, false);
  isConnectd = false;
  if (InRoom()) {
    Log::Info("!@!! In Room -> So reconnect chat !@!!");
    // The name must match the one DisconnectChat passes to StopRoutine, or leaving the room could
    // not cancel the wait.
    StartRoutine("TryToReconnectChat", TryToReconnectChat());
  } else {
    Log::Info("!@!! Not in Room -> So dont reconnect chat !@!!");
  }
}

engine::Routine ChatManager::TryToReconnectChat() {
  co_await engine::Seconds(2.0f);
  // The room may have been left during the wait.
  if (!InRoom()) {
    Log::Info("!@!! Not in Room -> So dont reconnect chat !@!!");
    co_return;
  }
  GetConnected();
}

void ChatManager::onGetMessages(const std::string& channel, const std::vector<std::string>& senders,
                                const std::vector<std::string>& messages) {
  // The channel is only logged, so messages from every subscribed channel land in the same area.
  const std::string line = BatchLine(senders, messages);
  Append(line + "\n");
  Log::Info("OnGetMessages: " + channel + " (" + std::to_string(messages.size()) + ") > " + line);
  Notify();
}

void ChatManager::onUserSubscribed(const std::string& /*channel*/, const std::string& userId) {
  Log::Info("onUserSubscribed " + userId);
  // Shows the full user id, not the part cut by ShownSender.
  Append(userId + " Joined\n");
}

void ChatManager::onStatusUpdate(const std::string& userId, int status, bool /*gotMessage*/,
                                 const std::string& /*message*/) {
  const std::string line = "Status change for: " + userId + " to: " + std::to_string(status);
  Log::Info("status update !!!!! " + line);
  Append(line + "\n");
}

// Runs once per batch, so five messages arriving together give one sound and one pulse.
void ChatManager::Notify() {
  if (audioSource && notifySound) audioSource->PlayOneShot(notifySound);
  PulseNotifyButton(openChatBtn.get(), ui::Vector3{1.1f, 1.1f, 1.1f}, chatBtnMinimizedScaled, openChatBtnColor_);
}

}  // namespace zorvik
