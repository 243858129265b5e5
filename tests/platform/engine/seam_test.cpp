// Owner-bound seams: one handler, gone with its owner.
#include "EngineTest.h"

using namespace engine;

namespace {

// Checks a callback slot that holds one handler together with the component owning it. Bind
// replaces the earlier pair, Call tells whether a handler ran (false, or nullopt where a value is
// expected, when none did), and destroying the owner empties the slot. Server counts its calls, so
// a test can see whose handler ran.
struct Server : Component {
  int served = 0;
};

class Seams : public enginetest::EngineTest {};

TEST_F(Seams, EmptySeamRunsNothing) {
  Seam<void()> tell;
  Seam<int(int)> twice;
  EXPECT_FALSE(tell.IsBound());
  EXPECT_FALSE(tell.Call());
  EXPECT_EQ(twice.Call(3), std::nullopt);
}

TEST_F(Seams, BoundHandlerRunsUntilItsOwnerIsDestroyed) {
  auto* server = GameObject::Create("server")->AddComponent<Server>();
  Seam<int(int)> twice;
  twice.Bind(server, [server](int v) {
    ++server->served;
    return v * 2;
  });
  EXPECT_EQ(twice.Call(4), 8);
  EXPECT_EQ(server->served, 1);

  Destroy(server->gameObject());
  EXPECT_FALSE(twice.IsBound());  // dead at once, before the end of the frame frees it
  EXPECT_EQ(twice.Call(4), std::nullopt);
  RunFrames(1);
  EXPECT_EQ(twice.Call(4), std::nullopt);
}

TEST_F(Seams, TheNewestOwnerServesAndOnlyTheHolderCanUnbind) {
  auto* first = GameObject::Create("first")->AddComponent<Server>();
  auto* second = GameObject::Create("second")->AddComponent<Server>();
  Seam<void()> tell;
  tell.Bind(first, [first] { ++first->served; });
  tell.Bind(second, [second] { ++second->served; });
  EXPECT_TRUE(tell.Call());
  tell.Unbind(first);  // no longer the holder: nothing changes
  EXPECT_TRUE(tell.Call());
  EXPECT_EQ(first->served, 0);
  EXPECT_EQ(second->served, 2);
  tell.Unbind(second);
  EXPECT_FALSE(tell.Call());
}

TEST_F(Seams, NullOrDeadOwnerOrEmptyHandlerLeavesItEmpty) {
  auto* server = GameObject::Create("server")->AddComponent<Server>();
  Seam<void()> tell;
  tell.Bind(server, [] {});
  // A failed Bind does not keep the previous handler; the slot that was just filled ends up empty.
  tell.Bind(nullptr, [] {});
  EXPECT_FALSE(tell.IsBound());

  tell.Bind(server, nullptr);
  EXPECT_FALSE(tell.IsBound());

  Destroy(server);
  tell.Bind(server, [] {});
  EXPECT_FALSE(tell.IsBound());
}

TEST_F(Seams, AHandlerMayClearItsOwnSeamWhileRunning) {
  auto* server = GameObject::Create("server")->AddComponent<Server>();
  Seam<int()> once;
  once.Bind(server, [&once, server] {
    // The next line still uses a captured variable, so Call must keep the running handler alive
    // until it returns, even though the slot is already empty.
    once.Clear();
    return ++server->served;
  });
  EXPECT_EQ(once.Call(), 1);
  EXPECT_EQ(once.Call(), std::nullopt);
}

}  // namespace
