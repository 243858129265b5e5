#pragma once
// Hands the resolved service settings to the client libraries as values: the realtime client's start-up
// settings, the chat settings and the voice defaults. Settings without a value keep the library's default.
#include <map>
#include <string>

#include "zorvik_settings.h"

namespace zorvik::app {

void HandOverServiceSettings(const std::map<std::string, Resolved>& settings);

}  // namespace zorvik::app
