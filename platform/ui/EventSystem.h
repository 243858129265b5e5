#pragma once
// Pointer and key input for the UI. The renderer (or a test) queues raw input; the input phase turns it
// into widget events: hit-testing against raycast targets in reverse draw order through canvas groups and
// masks, selection (a new selection ends the edit of a focused field before any click handler runs),
// clicks, drags, and keys and text into the focused input field.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "ui/Events.h"

namespace ui {

class Graphic;
class InputField;

enum class Key { None, Backspace, Delete, Return, KeypadEnter, Escape, Tab, Left, Right, Up, Down, Home, End, Space };

class Input {
 public:
  // Screen pixels, origin bottom-left, y up.
  static void QueuePointerDown(Vector2 p, int button = 0);
  static void QueuePointerUp(Vector2 p, int button = 0);
  static void QueuePointerMove(Vector2 p);
  static void QueueScroll(Vector2 p, Vector2 wheel);
  static void QueueKeyDown(Key k);
  static void QueueKeyUp(Key k);
  static void QueueText(std::string utf8);

  // Key state of this frame (set in the input phase).
  static bool GetKeyDown(Key k);
  static bool GetKey(Key k);
  static Vector2 pointerPosition();
  static bool pointerHeld();
};

// Optional scene component; the event system works without one. FindObjectOfType<EventSystem>() finds it.
class EventSystem : public engine::Component {
 public:
  // The live component (null when the scene has none).
  static EventSystem* current();
  void Awake() override;

  // The selected object (set on pointer down before any click handler runs; may be null).
  static engine::GameObject* currentSelectedGameObject();
  static void SetSelectedGameObject(engine::GameObject* go);
  static InputField* focusedField();

  // Hits at a screen point, topmost first.
  static std::vector<Graphic*> RaycastAll(Vector2 screenPoint);
  static engine::GameObject* RaycastTop(Vector2 screenPoint);

  // Carries out the queued input now (the input phase calls this).
  static void Process();
  // Forgets pointer, drag, selection and queued input (scene reloads, tests).
  static void ResetState();

  Component* CloneOnto(engine::GameObject& t) const override { return t.AddComponent<EventSystem>(); }
};

}  // namespace ui
