#include "scene/ChatPanel.h"

#include "chat/ChatManager.h"
#include "engine/GameObject.h"
#include "media/Audio.h"
#include "scene/BoardStyle.h"
#include "scene/QuizScreen.h"
#include "scene/QuizSprites.h"
#include "scene/VoicePanel.h"
#include "scene/Widgets.h"
#include "ui/Canvas.h"
#include "ui/InputField.h"

namespace zorvik {

using namespace widgets;
namespace st = board_style;
using engine::GameObject;

namespace {
constexpr float kPanelWidth = 480;
// The panel's controls sit above the voice menu's row along the bottom edge.
constexpr float kAboveVoiceRow = st::kVoiceRowTop + 6;
}

void BuildChatPanel() {
  // The manager sits on an object of its own so it is awake (and pumping) while the canvas is hidden.
  GameObject* managerGo = GameObject::Create("ChatManager");
  managerGo->AddComponent<media::AudioSource>();
  auto* chat = managerGo->AddComponent<ChatManager>();
  chat->chatAppId = "zorvik-chat";  // the chat daemon's default app id
  chat->gameNameForRoom = "Zorvik";
  chat->notifySound = Clip("registration_button.wav");

  GameObject* canvas = ScreenCanvas("ChatCanvas", 35);
  chat->chatCanvas = canvas;

  auto* open = MakeButton("OpenChatBtn", canvas, {0, 0}, 160, "Chat", false);
  Place(open->gameObject(), {1, 1}, {1, 1}, {-st::kMargin, -st::kMargin}, {160, st::kButtonHeight}, {1, 1});
  // The new-message pulse ends on a white tint: the button's colour lives in its picture, so white shows it
  // as it was (a tinted white picture would lose its label, white on white).
  if (auto* img = open->gameObject()->GetComponent<ui::Image>()) {
    img->sprite = quiz_sprites::RoundedPanel(st::kButtonSecondary, 160, static_cast<int>(st::kButtonHeight));
    img->color = {1, 1, 1, 1};
  }
  BindUIText("chatTitleTxt", open);
  open->gameObject()->SetActive(false);
  chat->openChatBtn = open->gameObject();
  chat->chatBtnMinimizedScaled = {1, 1, 1};

  GameObject* panel = GameObject::Create("MsgPanel", canvas);
  Place(panel, {1, 0}, {1, 1}, {0, 0}, {kPanelWidth, 0}, {1, 0.5f});
  GameObject* body = GameObject::Create("PanelBody", panel);
  Fill(body);
  Rounded(body, st::kPanel);
  chat->msgPanel = panel;

  GameObject* area = GameObject::Create("MsgArea", body);
  Place(area, {0, 0}, {1, 1}, {0, 40 + kAboveVoiceRow / 2}, {-48, -340 - kAboveVoiceRow});
  area->AddComponent<ui::Mask>()->showMaskGraphic = false;
  Img(area, st::kBackground, false);
  GameObject* lines = GameObject::Create("AllMsgTxt", area);
  Fill(lines, 12);
  // Peers' text is shown as typed: no markup.
  chat->allMsgTxtArea = Txt(lines, "", st::kSmall, st::kTextPrimary, ui::TextAnchor::LowerLeft, false);

  auto* input = MakeInput("MsgInput", body, {0, 0}, kPanelWidth - 48, "Type a message");
  Place(input->gameObject(), {0.5f, 0}, {0.5f, 0}, {0, 160 + kAboveVoiceRow}, {kPanelWidth - 48, st::kButtonHeight});
  input->characterLimit = 200;
  BindUIText("chatInputPlaceholderTxt", input);
  chat->msgInput = input;
  engine::Ref<ChatManager> ref = chat;

  auto* send = MakeButton("SendBtn", body, {0, 0}, 200, "Send", true);
  Place(send->gameObject(), {0.5f, 0}, {0.5f, 0}, {110, 56 + kAboveVoiceRow}, {200, st::kButtonHeight});
  BindUIText("chatSendBtnTxt", send);
  send->onClick.AddListener(chat, [ref] {
    if (ref) ref->SendMessage();
  });

  auto* close = MakeButton("CloseChatBtn", body, {0, 0}, 200, "Close", false);
  Place(close->gameObject(), {0.5f, 0}, {0.5f, 0}, {-110, 56 + kAboveVoiceRow}, {200, st::kButtonHeight});
  BindUIText("closeBtnTxt", close);
  chat->closeBtn = close->gameObject();
  close->onClick.AddListener(chat, [ref] {
    if (ref) ref->closeChatBtn();
  });
  open->onClick.AddListener(chat, [ref] {
    if (ref) ref->OpenChatMenu();
  });

  panel->SetActive(false);
  BuildVoicePanel();
}

}  // namespace zorvik
