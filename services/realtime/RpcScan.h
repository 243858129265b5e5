#pragma once
// The relayed call's line without a JSON tree: the routing fields are read in place and the arguments
// are checked as typed values and forwarded as the bytes that came in. Only a strict, common shape is
// taken here; anything else (escapes in names, other keys, odd numbers) goes the full parse, which
// then accepts or refuses it exactly as before.
#include <cstdint>
#include <optional>
#include <string_view>

namespace services {

struct RpcFields {
  int64_t view = 0;
  std::string_view method;  // plain text, no escapes
  std::string_view target;
  std::string_view args;    // the raw list, already checked
  bool local = false;
};

// The fields of an {"op":"rpc",...} line in the strict shape; nullopt for any other line.
std::optional<RpcFields> ScanRpc(std::string_view line, size_t maxMethodBytes);

}  // namespace services
