/*
 * Runs once the settings are resolved: looks each key up in the map and writes the value found
 * into the matching field of a client library. ResolveSettings leaves a key out when no source
 * supplied it, and that absence is what leaves the field alone.
 */
#include "zorvik_service_settings.h"

#include "net/chat/ChatClient.h"
#include "net/realtime/Network.h"
#include "net/voice/VoiceClient.h"

namespace zorvik::app {

void HandOverServiceSettings(const std::map<std::string, Resolved>& settings) {
  auto value = [&](const char* key) -> const std::string* {
    const auto it = settings.find(key);
    return it == settings.end() ? nullptr : &it->second.value;
  };
  // Ports arrive checked (1..65535) by CheckSetting.
  auto port = [](const std::string& text) { return static_cast<uint16_t>(std::stoi(text)); };

  // The realtime settings are edited in a local copy, so they must be passed back through
  // SetDefaultSettings; chat and voice below are changed in place through references.
  realtime::ServerSettings rt = realtime::LoadStoredSettings();
  if (const auto* v = value("realtimeHost")) rt.host = *v;
  if (const auto* v = value("realtimePort")) rt.port = port(*v);
  realtime::SetDefaultSettings(rt);

  chatnet::ChatSettings& chat = chatnet::Settings();
  if (const auto* v = value("chatHost")) chat.host = *v;
  if (const auto* v = value("chatPort")) chat.port = port(*v);

  voicenet::VoiceDefaults& voice = voicenet::Defaults();
  if (const auto* v = value("voiceHost")) voice.server.host = *v;
  if (const auto* v = value("voicePort")) voice.server.port = port(*v);
  if (const auto* v = value("voiceAppId")) voice.server.appId = *v;
  if (const auto* v = value("voiceMicWav")) voice.micWavPath = *v;
  if (const auto* v = value("voiceSpeakerWav")) voice.speakerWavPath = *v;
}

}  // namespace zorvik::app
