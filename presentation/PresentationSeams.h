#pragma once
// Calls into the right-to-left part of presentation while it is
// not built. Each component binds its seam to itself when it wakes; an empty seam does nothing. A seam goes
// once its component exists and the callers reach it through its Instance or on the object.
#include "engine/Seam.h"

namespace ui {
class Text;
}

namespace zorvik::seams {

namespace ArabicTranslatorCtrl {
// Puts a right-to-left translator on a text made at run time.
inline engine::Seam<void(ui::Text*)> AttachTo;
// Switches every translator to the selected language (after a download run loaded new texts).
inline engine::Seam<void()> SetupAllTexts;
}  // namespace ArabicTranslatorCtrl

}  // namespace zorvik::seams
