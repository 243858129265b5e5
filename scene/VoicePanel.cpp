#include "scene/VoicePanel.h"

#include "chat/TextChatUI.h"
#include "chat/VoiceChatActivator.h"
#include "chat/VoiceChatManager.h"
#include "chat/VoiceLanNetworkManager.h"
#include "engine/GameObject.h"
#include "engine/Templates.h"
#include "net/realtime/Client.h"
#include "net/voice/VoiceServiceManager.h"
#include "scene/BoardStyle.h"
#include "scene/Widgets.h"
#include "ui/Layout.h"

namespace zorvik {

using namespace widgets;
namespace st = board_style;
using engine::GameObject;

namespace {
constexpr float kPanelWidth = 520;
// The menu is one row along the bottom edge at the right: on the board it lies over the side panel's bottom
// padding, under the medal and the music switch (at the top it covered the player's name); in the waiting
// room it stays under the leave button.
constexpr float kSwitchWidth = 130;
constexpr float kSwitchHeight = st::kVoiceRowHeight;
constexpr float kSwitchGap = 10;
constexpr float kMenuRight = st::kMargin + 160 + kSwitchGap;
constexpr float kMenuBottom = st::kVoiceRowBottom;
constexpr const char* kLineTemplate = "VoiceTextLine";

// A switch: a button whose children "On" and "Off" say which way its device is.
GameObject* MakeSwitch(const std::string& name, GameObject* parent, float x, const std::string& onText,
                       const std::string& offText) {
  auto* go = Node(name, parent, {0, 0}, {kSwitchWidth, kSwitchHeight});
  Place(go, {1, 1}, {1, 1}, {x, 0}, {kSwitchWidth, kSwitchHeight}, {1, 1});
  auto* button = go->AddComponent<ui::Button>();
  button->targetGraphic = Rounded(go, st::kButtonSecondary);
  BestFit(Txt(Stretched("On", go, 6), onText, st::kSmall, st::kTextHighlight), 14);
  BestFit(Txt(Stretched("Off", go, 6), offText, st::kSmall, st::kTextSecondary), 14);
  go->FindChild("On")->SetActive(false);
  return go;
}

ui::Button* MenuButton(const std::string& name, GameObject* parent, float x, const std::string& label) {
  auto* b = MakeButton(name, parent, {0, 0}, kSwitchWidth, label, false);
  Place(b->gameObject(), {1, 1}, {1, 1}, {x, 0}, {kSwitchWidth, kSwitchHeight}, {1, 1});
  if (auto* label = b->gameObject()->FindChild("Text")) {
    auto* t = label->GetComponent<ui::Text>();
    t->fontSize = st::kSmall;
    BestFit(t, 14);
  }
  return b;
}

GameObject* SidePanel(const std::string& name, GameObject* parent, const std::string& title) {
  GameObject* panel = GameObject::Create(name, parent);
  Place(panel, {1, 0}, {1, 1}, {0, 0}, {kPanelWidth, 0}, {1, 0.5f});
  Rounded(panel, st::kPanel);
  auto* heading = Txt(GameObject::Create("Title", panel), title, st::kBody, st::kTextPrimary);
  Place(heading->gameObject(), {0, 1}, {1, 1}, {0, -60}, {-48, 80});
  panel->SetActive(false);
  return panel;
}

}  // namespace

void BuildVoicePanel() {
  // Kept across reloads: a later build's copy destroys itself when it wakes.
  auto* vsm = GameObject::Create("VoiceServiceManager")->AddComponent<voicenet::VoiceServiceManager>();
  vsm->server = voicenet::Defaults().server;
  vsm->scopeProvider = [] {
    realtime::Room* room = realtime::Client::Default().currentRoom();
    return room ? room->name() : std::string();
  };
  GameObject::Create("VoiceLanNetworkManager")->AddComponent<VoiceLanNetworkManager>();

  GameObject* canvas = ScreenCanvas("VoiceCanvas", 36);
  // Off until the activator shows it 3 s after the start; its components wake then.
  GameObject* voiceGo = GameObject::Create("VoiceChat", canvas);
  Fill(voiceGo);
  voiceGo->SetActive(false);
  voiceGo->AddComponent<media::AudioSource>();
  auto* voice = voiceGo->AddComponent<VoiceChatManager>();
  voice->notifySound = Clip("registration_button.wav");
  engine::Ref<VoiceChatManager> ref = voice;
  auto on = [ref](void (VoiceChatManager::*fn)()) {
    return [ref, fn] {
      if (ref) (ref.get()->*fn)();
    };
  };

  GameObject* login = Label("LoginGO", voiceGo, {0, 0}, {300, 60}, st::kSmall, st::kTextSecondary, "Voice: connecting")
                          ->gameObject();
  Place(login, {1, 1}, {1, 1}, {-st::kMargin - 180, -st::kMargin - st::kButtonHeight - 16}, {300, 60}, {1, 1});
  login->SetActive(false);  // the lobby logs in by itself: nothing for the player to fill in
  voice->LoginGO = login;

  GameObject* menu = GameObject::Create("ChatMenu", voiceGo);
  Place(menu, {1, 0}, {1, 0}, {-kMenuRight, kMenuBottom}, {4 * kSwitchWidth + 3 * kSwitchGap, kSwitchHeight},
        {1, 0});
  menu->SetActive(false);
  voice->ChatMenu = menu;
  GameObject* mic = MakeSwitch("MicBtn", menu, 0, "Mic on", "Mic off");
  GameObject* speaker = MakeSwitch("SpeakerBtn", menu, -(kSwitchWidth + kSwitchGap), "Speaker on", "Speaker off");
  mic->GetComponent<ui::Button>()->onClick.AddListener(voice, [ref] {
    if (ref) ref->MicBtnClick(true);
  });
  speaker->GetComponent<ui::Button>()->onClick.AddListener(voice, [ref] {
    if (ref) ref->SpeakerBtnClick(true);
  });
  voice->micBtn = mic;
  voice->speakerBtn = speaker;
  auto* voiceBtn = MenuButton("VoiceChatBtn", menu, -2 * (kSwitchWidth + kSwitchGap), "Voice");
  voiceBtn->onClick.AddListener(voice, on(&VoiceChatManager::AudioChatBtnClick));
  voice->voiceChatBtn = voiceBtn->gameObject();
  auto* textBtn = MenuButton("TextChatBtn", menu, -3 * (kSwitchWidth + kSwitchGap), "Voice text");
  textBtn->onClick.AddListener(voice, on(&VoiceChatManager::TextChatBtnClick));
  voice->textChatBtn = textBtn->gameObject();
  voice->chatBtnMinimizedScaled = {1, 1, 1};

  // The voice panel: who talks here is the room; the panel closes and leaves the voice service.
  GameObject* voicePanel = SidePanel("VoiceChatScreen", voiceGo, "Voice chat");
  Label("HintTxt", voicePanel, {0, 120}, {kPanelWidth - 48, 200}, st::kSmall, st::kTextSecondary,
        "Switch your microphone and speaker on to talk with the players of this room.");
  auto* logout = MakeButton("LogoutBtn", voicePanel, {0, -80}, 320, "Leave voice", false);
  logout->onClick.AddListener(voice, on(&VoiceChatManager::LogoutOfVoiceService));
  voice->LogoutButton = logout;
  auto* closeVoice = MakeButton("CloseBtn", voicePanel, {0, -200}, 320, "Close", true);
  closeVoice->onClick.AddListener(voice, [ref] {
    if (ref) ref->CloseChat("voice");
  });
  voice->voiceChatScreen = voicePanel;

  // The voice text panel: lines of the room's voice channel, an input field and Enter.
  engine::RegisterTemplate(kLineTemplate, [](GameObject& root) {
    root.AddComponent<ui::RectTransform>();
    Txt(Stretched("Text", &root), "", st::kSmall, st::kTextPrimary, ui::TextAnchor::MiddleLeft, true);
  });
  GameObject* textPanel = SidePanel("TextChatScreen", voiceGo, "Voice text");
  GameObject* content = ScrollList("MessagesView", textPanel, {0, 60}, {kPanelWidth - 48, 600}, "Content",
                                   {kPanelWidth - 64, 96}, 8);
  auto* fitter = content->AddComponent<ui::ContentSizeFitter>();
  fitter->verticalFit = ui::ContentSizeFitter::FitMode::PreferredSize;
  auto* input = MakeInput("MessageInput", textPanel, {0, 0}, kPanelWidth - 48, "Type a message");
  Place(input->gameObject(), {0.5f, 0}, {0.5f, 0}, {0, 200}, {kPanelWidth - 48, st::kButtonHeight});
  input->characterLimit = 200;
  auto* enter = MakeButton("EnterBtn", textPanel, {0, 0}, 220, "Enter", true);
  Place(enter->gameObject(), {0.5f, 0}, {0.5f, 0}, {120, 90}, {220, st::kButtonHeight});
  auto* closeText = MakeButton("CloseBtn", textPanel, {0, 0}, 220, "Close", false);
  Place(closeText->gameObject(), {0.5f, 0}, {0.5f, 0}, {-120, 90}, {220, st::kButtonHeight});
  closeText->onClick.AddListener(voice, [ref] {
    if (ref) ref->CloseChat("text");
  });
  auto* textUi = textPanel->AddComponent<TextChatUI>();
  textUi->ChatContentObj = content;
  textUi->MessageObject = kLineTemplate;
  textUi->EnterButton = enter;
  textUi->MessageInputField = input;
  voice->textChatScreen = textPanel;

  auto* activator = GameObject::Create("VoiceChatActivator")->AddComponent<VoiceChatActivator>();
  activator->voiceChatGO = voiceGo;
}

}  // namespace zorvik
