/*
 * Builds the on-screen keyboard and the scene-wide device components, and offers two helpers that
 * attach behaviour to a page or an input field. BuildDeviceLayer makes the key panel first, then
 * the KeyboardScript its buttons drive, then the input controller and the device receivers. Letter
 * and symbol keys reach the keyboard through the static KeyboardScript::Instance, while the bottom
 * row holds a checked reference to the component made here. The quiz's browser view has to be
 * built earlier, because it is looked up by object name.
 */
#include "scene/DeviceLayer.h"

#include <string>

#include "engine/Templates.h"
#include "presentation/CheckWebGLQuizUI.h"
#include "presentation/KeyboardScript.h"
#include "presentation/NativeShare.h"
#include "presentation/PageTransitions.h"
#include "presentation/WebGLInputCtrl.h"
#include "scene/Style.h"
#include "scene/Widgets.h"

namespace zorvik::device_layer {

using engine::GameObject;
using namespace widgets;
namespace st = style;

namespace {

constexpr const char* kCloseKeyboardBtn = "CloseKeyboardBtn";

// One layout: rows of keys, each typing its text into the focused field.
GameObject* KeyLayout(const std::string& name, GameObject* keys, const std::vector<std::string>& rows) {
  auto* layout = Stretched(name, keys, 24);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::string& row = rows[r];
    const float width = 110, gap = 12;
    // Centres the row on x = 0: ten keys at a pitch of 122 run from -9 * 122 / 2 = -549 to 549,
    // and nine start at -488. The three rows land at y = 150, 50 and -50, above the control
    // buttons at -160.
    const float x0 = -(static_cast<float>(row.size()) - 1) * (width + gap) / 2;
    for (std::size_t i = 0; i < row.size(); ++i) {
      const std::string key(1, row[i]);
      auto* b = MakeButton("Key_" + key, layout, {x0 + static_cast<float>(i) * (width + gap), 150.0f - 100.0f * static_cast<float>(r)},
                           width, key, false);
      // The instance is looked up at each tap, since the layouts are built before the
      // KeyboardScript exists. With no instance the tap does nothing.
      b->onClick.AddListener(b, [key] {
        if (KeyboardScript* k = KeyboardScript::Instance.get()) k->alphabetFunction(key);
      });
    }
  }
  return layout;
}

}  // namespace

void FadeInPage(GameObject* page) {
  auto* fades = page->AddComponent<PageTransitions>();
  fades->animateOnEnable = true;
  fades->fadeInDuration = 0.4f;
}

void FocusOpensKeyboard(ui::InputField* field) {
  if (field) field->gameObject()->AddComponent<DetectInputFocus>();
}

void BuildDeviceLayer() {
  engine::RegisterTemplate(kCloseKeyboardBtn, [](GameObject& root) {
    Img(&root, {1, 1, 1, 0}, true);  // invisible, but it takes the taps around the field
    root.AddComponent<CloseKeyboardButton>();
  });

  auto* canvas = ScreenCanvas("KeyboardCanvas", 40);
  auto* keys = Node("KeyboardPanel", canvas, {0, -300}, {1560, 460});
  Rounded(keys, st::kPanel);
  keys->AddComponent<KeyboardDragHandler>();
  auto* small = KeyLayout("EngLayoutSml", keys, {"qwertyuiop", "asdfghjkl", "zxcvbnm"});
  auto* big = KeyLayout("EngLayoutBig", keys, {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"});
  auto* symbols = KeyLayout("SymbLayout", keys, {"1234567890", "@._-+!?#", "()/:;,'"});
  // The three layouts fill the same area of the panel, so two of them are switched off below and
  // only the lower-case one is left on.
  big->SetActive(false);
  symbols->SetActive(false);
  // The bottom row: layout switches, space, delete and done.
  auto* abc = MakeButton("LayoutSmall", keys, {-620, -160}, 160, "abc", false);
  auto* caps = MakeButton("LayoutBig", keys, {-440, -160}, 160, "ABC", false);
  auto* sym = MakeButton("LayoutSymbols", keys, {-260, -160}, 160, "123", false);
  auto* space = MakeButton("Space", keys, {60, -160}, 400, "space", false);
  auto* back = MakeButton("BackSpace", keys, {400, -160}, 200, "Del", true);
  auto* done = MakeButton("Done", keys, {610, -160}, 180, "Done", true);
  keys->SetActive(false);

  // The component gets an object of its own because the panel it controls has just been switched
  // off.
  auto* keyboard = GameObject::Create("KeyboardScript")->AddComponent<KeyboardScript>();
  keyboard->keyboardCanvas = keys;
  keyboard->EngLayoutSml = small;
  keyboard->EngLayoutBig = big;
  keyboard->SymbLayout = symbols;
  engine::Ref<KeyboardScript> k(keyboard);
  back->onClick.AddListener(keyboard, [k] { if (k) k->BackSpace(); });
  space->onClick.AddListener(keyboard, [k] { if (k) k->alphabetFunction(" "); });
  done->onClick.AddListener(keyboard, [k] { if (k) k->CloseInputKeyboard(); });
  abc->onClick.AddListener(keyboard, [k, small] { if (k) k->ShowLayout(small); });
  caps->onClick.AddListener(keyboard, [k, big] { if (k) k->ShowLayout(big); });
  sym->onClick.AddListener(keyboard, [k, symbols] { if (k) k->ShowLayout(symbols); });

  auto* input = GameObject::Create("WebGLInputCtrl", canvas);
  ui::RectTransform::Of(input);
  // This is a template name, not an object, so it must match the one registered at the top of this
  // function.
  input->AddComponent<WebGLInputCtrl>()->closeKeyboardBtnTemplate = kCloseKeyboardBtn;

  auto* device = GameObject::Create("DeviceLayer");
  device->AddComponent<WebGLScreenFix>();
  device->AddComponent<DeviceOrientation>()->quizWebGLUIRef = SceneComponent<CheckWebGLQuizUI>("QuizWebGLView");
  device->AddComponent<CheckPermissionFileBrowser>();
}

}  // namespace zorvik::device_layer
