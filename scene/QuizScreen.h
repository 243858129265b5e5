#pragma once
// The quiz screen of the main scene and the quiz's scene components: the quiz canvas (question, picture,
// video view, answer buttons "0".."3", category progress strip, timer, explanation popup), the quiz
// manager, the question loader, the interface-text holder with its slots, the text colours, the sound
// manager with its sources and the in-game music switch, the answer streaks and the voice-over.
#include <string_view>

namespace ui {
class Button;
class InputField;
class Text;
class RichText;
}  // namespace ui

namespace zorvik {

// Builds the quiz screen into the scene being built.
void BuildQuizScreen();

// Adds a text to the interface-text slot `identifier` of the scene's holder, which the first call makes when
// the screen being built comes before the quiz screen. False when there is no such slot.
bool BindUIText(std::string_view identifier, ui::Text* text);
bool BindUIText(std::string_view identifier, ui::RichText* text);
// A button's label (its "Text" child) and an input field's placeholder.
bool BindUIText(std::string_view identifier, ui::Button* button);
bool BindUIText(std::string_view identifier, ui::InputField* field);

}  // namespace zorvik
