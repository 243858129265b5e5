/*
 * Replays queued raw input in order and turns it into calls on widget handlers. One static State
 * is shared by the queue, the key and pointer queries, the selection and the field focus, so none
 * of it belongs to an EventSystem component. Down settles which objects own the press, the click
 * and the drag; Move and Up then work from those stored choices. They are held as Refs because
 * handlers may destroy objects in the middle of a gesture. Requests for field focus wait in
 * pendingFocus until the start of the next Process, ahead of its input.
 */
#include "ui/EventSystem.h"

#include <algorithm>
#include <set>

#include "engine/GameObject.h"
#include "ui/Canvas.h"
#include "ui/DrawList.h"
#include "ui/Graphic.h"
#include "ui/LayoutSystem.h"
#include "ui/Selectable.h"
#include "ui/InputField.h"

namespace ui {

namespace {

// Distance in screen pixels from the press point at which a move becomes a drag. It is compared
// squared: a move of (6, 8) gives 100, which is enough.
constexpr float kDragThreshold = 10.0f;

// Only the fields that fit the kind carry data: wheel for Scroll, key for KeyDown and KeyUp, text
// for Text.
struct RawEvent {
  enum class Kind { Down, Up, Move, Scroll, KeyDown, KeyUp, Text } kind;
  Vector2 p{};
  Vector2 wheel{};
  int button = 0;
  Key key = Key::None;
  std::string text;
  static RawEvent Pointer(Kind k, Vector2 p, int button = 0) { return {k, p, {}, button, Key::None, {}}; }
};

struct State {
  std::vector<RawEvent> queue;
  // held lasts until the key's up event, while down lasts until the next Process.
  std::set<Key> held, down;
  Vector2 pointer{};
  bool pointerHeld = false;
  PointerEventData data;
  // downObj gets the matching pointer-up and press is the candidate for the click. They differ
  // when, say, a child handles the down and its parent the click.
  engine::Ref<engine::GameObject> selected, press, downObj, drag;
  engine::Ref<Selectable> pressedSelectable;
  bool dragging = false;
  engine::Ref<InputField> focused, pendingFocus;
  engine::Ref<EventSystem> component;
};

State& S() {
  static State s;
  return s;
}

bool Usable(engine::Component* c) { return c && c->IsAlive() && c->enabled() && c->gameObject()->activeInHierarchy(); }

// The first usable component of type T at or above `from`.
template <class T>
T* FindHandler(engine::GameObject* from, engine::GameObject** owner = nullptr) {
  for (engine::GameObject* g = from; g; g = g->parent()) {
    for (engine::Component* c : g->components()) {
      if (!Usable(c)) continue;
      if (auto* t = dynamic_cast<T*>(c)) {
        if (owner) *owner = g;
        return t;
      }
    }
  }
  if (owner) *owner = nullptr;
  return nullptr;
}

// Reaches every usable T on one object, where FindHandler stops at the first. The component list
// is copied so that a handler may add components while the loop runs.
template <class T, class F>
void ForEachOn(engine::GameObject* go, F&& f) {
  if (!go || !go->IsAlive()) return;
  std::vector<engine::Component*> comps = go->components();
  for (engine::Component* c : comps) {
    if (!Usable(c)) continue;
    if (auto* t = dynamic_cast<T*>(c)) f(*t);
  }
}

void Down(const RawEvent& e) {
  State& s = S();
  s.pointer = e.p;
  s.pointerHeld = true;
  // One event object serves the whole gesture: Move and Up update it, so handlers see the same
  // press data until the next down.
  s.data = PointerEventData{};
  s.data.position = s.data.pressPosition = e.p;
  s.data.button = e.button;
  engine::GameObject* hit = EventSystem::RaycastTop(e.p);
  s.data.pointerEnter = hit;

  // Selection first: a new selection ends a field's edit before any handler of this press runs.
  // Pressing something that cannot be selected (or is not interactable) clears the selection.
  engine::GameObject* selObj = nullptr;
  // The search ends at the nearest usable Selectable, so one that is not interactable is not
  // passed over in favour of an interactable one higher up.
  Selectable* pressedSel = FindHandler<Selectable>(hit, &selObj);
  EventSystem::SetSelectedGameObject(pressedSel && pressedSel->IsInteractable() ? selObj : nullptr);

  // Each role is searched for separately, so a press can belong to a button while the drag belongs
  // to a scroll area around it.
  engine::GameObject* downObj = nullptr;
  FindHandler<IPointerDownHandler>(hit, &downObj);
  engine::GameObject* clickObj = nullptr;
  FindHandler<IPointerClickHandler>(hit, &clickObj);
  engine::GameObject* dragObj = nullptr;
  FindHandler<IDragHandler>(hit, &dragObj);
  s.downObj = downObj;
  s.press = clickObj ? clickObj : downObj;
  s.drag = dragObj;
  s.dragging = false;
  s.data.pointerPress = s.press.get();
  s.data.pointerDrag = dragObj;
  // Changing the selection ran handlers that may have destroyed or disabled this widget, so it is
  // checked again.
  if (pressedSel && pressedSel->IsAlive() && pressedSel->IsInteractable()) {
    pressedSel->SetPressed(true);
    s.pressedSelectable = pressedSel;
  }
  ForEachOn<IPointerDownHandler>(downObj, [&](IPointerDownHandler& h) { h.OnPointerDown(s.data); });
}

void Move(const RawEvent& e) {
  State& s = S();
  // The delta needs the previous position, so it is taken before pointer is overwritten.
  s.data.delta = e.p - s.pointer;
  s.pointer = e.p;
  s.data.position = e.p;
  if (!s.pointerHeld || !s.drag.get()) return;
  if (!s.dragging) {
    const Vector2 d = e.p - s.data.pressPosition;
    if (d.x * d.x + d.y * d.y < kDragThreshold * kDragThreshold) return;
    s.dragging = true;
    s.data.dragging = true;
    // The move that crosses the threshold goes on to OnDrag below, so a drag handler gets its
    // first OnDrag straight after the begin.
    ForEachOn<IBeginDragHandler>(s.drag.get(), [&](IBeginDragHandler& h) { h.OnBeginDrag(s.data); });
    // Dragging something other than what was pressed cancels the click.
    if (s.drag.get() != s.press.get()) {
      if (auto* sel = s.pressedSelectable.get()) sel->SetPressed(false);
      s.press = nullptr;
    }
  }
  ForEachOn<IDragHandler>(s.drag.get(), [&](IDragHandler& h) { h.OnDrag(s.data); });
}

void Up(const RawEvent& e) {
  State& s = S();
  // A release away from the last known point is first played as a move, so a queue holding just a
  // down and an up can still start a drag and cancel the click.
  if (!(e.p == s.pointer)) Move(RawEvent::Pointer(RawEvent::Kind::Move, e.p));
  s.pointer = e.p;
  s.pointerHeld = false;
  s.data.position = e.p;
  if (auto* sel = s.pressedSelectable.get()) sel->SetPressed(false);
  s.pressedSelectable = nullptr;
  // The up goes to the object that took the down, even if the pointer has left it.
  ForEachOn<IPointerUpHandler>(s.downObj.get(), [&](IPointerUpHandler& h) { h.OnPointerUp(s.data); });
  engine::GameObject* hit = EventSystem::RaycastTop(e.p);
  engine::GameObject* clickObj = nullptr;
  FindHandler<IPointerClickHandler>(hit, &clickObj);
  // The release must lead to the same click object as the press. Pressing a button's label and
  // releasing on its background still clicks, as both lead up to the button.
  if (engine::GameObject* press = s.press.get(); press && clickObj == press) {
    ForEachOn<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(s.data); });
  }
  if (s.dragging) ForEachOn<IEndDragHandler>(s.drag.get(), [&](IEndDragHandler& h) { h.OnEndDrag(s.data); });
  s.dragging = false;
  s.press = s.downObj = s.drag = nullptr;
}

void KeyDown(Key k) {
  State& s = S();
  // Keys are recorded whether or not a field has focus, so GetKey and GetKeyDown work without one.
  // Typed characters arrive separately as Text events.
  s.held.insert(k);
  s.down.insert(k);
  InputField* f = EventSystem::focusedField();
  if (!f) return;
  switch (k) {
    case Key::Backspace: f->Backspace(); break;
    case Key::Return:
    case Key::KeypadEnter: f->Submit(); break;
    case Key::Escape: f->DeactivateInputField(); break;
    default: break;
  }
}

}  // namespace

void Input::QueuePointerDown(Vector2 p, int button) {
  S().queue.push_back(RawEvent::Pointer(RawEvent::Kind::Down, p, button));
}
void Input::QueuePointerUp(Vector2 p, int button) { S().queue.push_back(RawEvent::Pointer(RawEvent::Kind::Up, p, button)); }
void Input::QueuePointerMove(Vector2 p) { S().queue.push_back(RawEvent::Pointer(RawEvent::Kind::Move, p)); }
void Input::QueueScroll(Vector2 p, Vector2 wheel) {
  S().queue.push_back({RawEvent::Kind::Scroll, p, wheel, 0, Key::None, {}});
}
void Input::QueueKeyDown(Key k) { S().queue.push_back({RawEvent::Kind::KeyDown, {}, {}, 0, k, {}}); }
void Input::QueueKeyUp(Key k) { S().queue.push_back({RawEvent::Kind::KeyUp, {}, {}, 0, k, {}}); }
void Input::QueueText(std::string utf8) {
  S().queue.push_back({RawEvent::Kind::Text, {}, {}, 0, Key::None, std::move(utf8)});
}
bool Input::GetKeyDown(Key k) { return S().down.count(k) > 0; }
bool Input::GetKey(Key k) { return S().held.count(k) > 0; }
Vector2 Input::pointerPosition() { return S().pointer; }
bool Input::pointerHeld() { return S().pointerHeld; }

EventSystem* EventSystem::current() { return S().component.get(); }

void EventSystem::Awake() {
  LayoutSystem::EnsureInstalled();
  // The first component to wake stays current; a later one takes over only if it wakes once that
  // one is gone.
  if (!S().component.get()) S().component = this;
}

engine::GameObject* EventSystem::currentSelectedGameObject() { return S().selected.get(); }

void EventSystem::SetSelectedGameObject(engine::GameObject* go) {
  State& s = S();
  engine::GameObject* old = s.selected.get();
  if (old == go) return;
  // Set before the handlers run, so OnDeselect sees the new selection. If that handler selects
  // something else, the test at the end skips OnSelect for go.
  s.selected = go;
  ForEachOn<IDeselectHandler>(old, [](IDeselectHandler& h) { h.OnDeselect(); });
  if (old) {
    // A field that lost the selection while switched off still ends its edit.
    if (auto* f = s.focused.get(); f && f->gameObject() == old && f->focused_) f->OnDeselect();
  }
  if (s.selected.get() == go) ForEachOn<ISelectHandler>(go, [](ISelectHandler& h) { h.OnSelect(); });
}

InputField* EventSystem::focusedField() {
  InputField* f = S().focused.get();
  // The stored field can outlast its edit, so focused_ has the final say.
  return f && f->focused_ ? f : nullptr;
}

std::vector<Graphic*> EventSystem::RaycastAll(Vector2 p) {
  std::vector<Graphic*> hits;
  auto list = FullDrawList();
  // A graphic that fails a test is skipped and does not shield what lies beneath it.
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    Graphic* g = it->graphic;
    if (!g->raycastTarget || !g->IsAlive()) continue;
    engine::GameObject* go = g->gameObject();
    if (!go->activeInHierarchy()) continue;
    if (it->clipped && !it->clip.Contains(p)) continue;
    if (!g->rectTransform()->ContainsScreenPoint(p)) continue;
    if (!CanvasGroup::BlocksRaycastsAt(go)) continue;
    hits.push_back(g);
  }
  return hits;
}

engine::GameObject* EventSystem::RaycastTop(Vector2 p) {
  auto hits = RaycastAll(p);
  return hits.empty() ? nullptr : hits.front()->gameObject();
}

void EventSystem::Process() {
  State& s = S();
  // Cleared here and not on key up, so a key pressed and released within one batch still reads as
  // down for that frame.
  s.down.clear();
  if (InputField* f = s.pendingFocus.get()) {
    // Cleared first, so a request made by the handlers below is kept for the next Process.
    s.pendingFocus = nullptr;
    if (f->isActiveAndEnabled()) {
      // SetSelectedGameObject returns early for the object already selected, so OnSelect is called
      // directly to start the edit again.
      if (s.selected.get() == f->gameObject()) {
        f->OnSelect();
      } else {
        SetSelectedGameObject(f->gameObject());
      }
    }
  }
  std::vector<RawEvent> events;
  // Input queued by a handler lands in the emptied queue and waits for the next Process, which
  // keeps this loop finite.
  events.swap(s.queue);
  // Hit-tests see the rects as they are now, not as the last layout pass left them.
  if (!events.empty()) LayoutSystem::ForceUpdate();
  for (const RawEvent& e : events) {
    switch (e.kind) {
      case RawEvent::Kind::Down: Down(e); break;
      case RawEvent::Kind::Up: Up(e); break;
      case RawEvent::Kind::Move: Move(e); break;
      case RawEvent::Kind::Scroll: {
        PointerEventData d;
        d.position = e.p;
        // Scrolling has its own event data and goes to one handler, leaving a press or drag in
        // progress untouched.
        if (auto* h = FindHandler<IScrollHandler>(RaycastTop(e.p))) h->OnScroll(d, e.wheel);
        break;
      }
      case RawEvent::Kind::KeyDown: KeyDown(e.key); break;
      case RawEvent::Kind::KeyUp: s.held.erase(e.key); break;
      case RawEvent::Kind::Text:
        if (InputField* f = focusedField()) f->InsertText(e.text);
        break;
    }
  }
}

void EventSystem::ResetState() {
  State& s = S();
  // Held keys, focus and the current component go too, and no deselect or up handlers run.
  s = State{};
}

namespace detail {
void SetFocused(InputField* f) { S().focused = f; }
// One request is kept; a second before the next Process replaces the first.
void RequestFocus(InputField* f) { S().pendingFocus = f; }
}  // namespace detail

}  // namespace ui
