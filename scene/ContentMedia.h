#pragma once
// The campaign's stored pictures on the screens (background, splash, tutorial picture) and the tutorial
// panels with their video player.
namespace zorvik {

class UpdateAPIManager;

// Call after the lobby and board screens are built: it places the pictures on them.
void BuildContentMedia(UpdateAPIManager* manager);

}  // namespace zorvik
