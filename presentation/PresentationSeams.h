#pragma once
// Calls into the presentation part (right-to-left texts, panel animations, screenshot sharing) while it is
// not built. Each component binds its seam to itself when it wakes; an empty seam does nothing. A seam goes
// once its component exists and the callers reach it through its Instance or on the object.
#include "engine/Seam.h"

namespace engine {
class GameObject;
}
namespace ui {
class Text;
}

namespace zorvik::seams {

namespace ArabicTranslatorCtrl {
// Puts a right-to-left translator on a text made at run time.
inline engine::Seam<void(ui::Text*)> AttachTo;
}  // namespace ArabicTranslatorCtrl

namespace UIAnimController {
// HidePopupAnim on `popup`; false when the popup carries no such component.
inline engine::Seam<bool(engine::GameObject* popup)> HidePopupAnim;
}  // namespace UIAnimController

namespace ShareScreenshot {
inline engine::Seam<void()> Share;
}  // namespace ShareScreenshot

}  // namespace zorvik::seams
