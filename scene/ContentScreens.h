#pragma once
// The content side of the main scene: the content parser and manager, the start-up check with its
// "connecting" message and download popup (progress bar), the status line, the restart screen, the
// server-error popup and the extra downloading screen.
namespace zorvik {

// Call after BuildQuizScreen (the screens bind their texts to the interface-text holder).
void BuildContentScreens();

}  // namespace zorvik
