#pragma once
// The room chat's canvas: the open-chat button and the panel that slides in on the right.
namespace zorvik {
void BuildChatPanel();
}
