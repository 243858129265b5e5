#pragma once
// The room and the unbuilt parts (chat, voice) as a board test wants them: a component that binds the room
// seams to a RoomState the test owns, for as long as it lives. Kept across scene loads.
#include <functional>

#include "engine/Engine.h"
#include "online/RoomSeams.h"

namespace boardtest {

class RoomDouble : public engine::Component {
 public:
  zorvik::RoomState* room = nullptr;
  // What leaving does; by default the room lets go at once.
  std::function<void()> onLeave;

  void Awake() override {
    zorvik::seams::Room::Current.Bind(this, [this] { return room ? *room : zorvik::RoomState{}; });
    zorvik::seams::Room::Leave.Bind(this, [this] {
      if (onLeave)
        onLeave();
      else if (room)
        room->inRoom = false;
    });
  }

  static RoomDouble* Create(zorvik::RoomState* room) {
    auto* go = engine::GameObject::Create("RoomDouble");
    go->DontDestroyOnLoad();
    auto* d = go->AddComponent<RoomDouble>();
    d->room = room;
    return d;
  }
};

}  // namespace boardtest
