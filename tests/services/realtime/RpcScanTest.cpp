/*
 * Checks ScanRpc against nlohmann's full parser over a table of rpc lines, each marked as taken or
 * left. For a taken line, every field the scanner returns must equal what the full parse finds.
 * For the others it must return nothing, which does not mean the line is bad: several are valid
 * JSON that the scanner merely declines. A last check covers the cap on the method name's length.
 */
#include "services/realtime/RpcScan.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

using nlohmann::json;
using services::ScanRpc;

// What the scanner takes must mean what the full parse makes of it; the rest is left to that parse.
TEST(RpcScan, TakesTheCommonShapeAndLeavesTheRestToTheFullParse) {
  struct Case {
    std::string line;
    bool taken;
  };
  // Has one argument of each accepted kind, with escapes inside the string. It stops after the
  // comma behind args, so the first case can append the remaining keys.
  const std::string a = R"({"args":[{"i":5},{"f":-1.5e3},{"b":true},{"s":"h\u00e9\"llo \u00e9"},{"n":null},{"v3":[1,2.5,-3]},{"q":[0,0,0,1]}],)";
  // The taken lines differ in key order, spacing and whether "local" is present. The others mostly
  // change one thing in a good line. For example, 2147483648 is one more than a 32-bit int holds,
  // while the view -2147483648 just fits. The bytes c3 28 are a lead byte without its
  // continuation, and ed a0 80 encodes a surrogate, which UTF-8 forbids.
  const Case cases[] = {
      {a + R"("local":false,"method":"Move","op":"rpc","target":"Others","view":1001})", true},
      {R"({"op":"rpc","view":-2147483648,"method":"M","target":"All","args":[]})", true},
      {R"( { "args" : [ ] , "method" : "M" , "op" : "rpc" , "target" : "MasterClient" , "view" : 7 , "local" : true } )", true},
      {R"({"args":[{"s":"\ud83d\ude00"}],"method":"M","op":"rpc","target":"All","view":1})", false},  // pair
      {R"({"args":[{"i":2147483648}],"method":"M","op":"rpc","target":"All","view":1})", false},
      {R"({"args":[{"i":1.0}],"method":"M","op":"rpc","target":"All","view":1})", false},
      {R"({"args":[{"i":1,"f":2}],"method":"M","op":"rpc","target":"All","view":1})", false},
      {R"({"args":[{"v3":[1,2]}],"method":"M","op":"rpc","target":"All","view":1})", false},
      {R"({"args":[{"x":1}],"method":"M","op":"rpc","target":"All","view":1})", false},
      {R"({"args":[{"s":"bad \x01"}],"method":"M","op":"rpc","target":"All","view":1})", false},
      {"{\"args\":[{\"s\":\"\xc3\x28\"}],\"method\":\"M\",\"op\":\"rpc\",\"target\":\"All\",\"view\":1}", false},
      {"{\"args\":[{\"s\":\"\xed\xa0\x80\"}],\"method\":\"M\",\"op\":\"rpc\",\"target\":\"All\",\"view\":1}", false},
      {R"({"args":[{"f":1e400}],"method":"M","op":"rpc","target":"All","view":1})", false},
      {R"({"args":[],"method":"","op":"rpc","target":"All","view":1})", false},
      {R"({"args":[],"method":"M\"x","op":"rpc","target":"All","view":1})", false},
      {R"({"args":[],"method":"M","op":"rpc","target":"Everyone","view":1})", false},
      {R"({"args":[],"method":"M","op":"rpc","target":"All","view":1,"view":2})", false},
      {R"({"args":[],"method":"M","op":"rpc","target":"All"})", false},
      {R"({"args":[],"method":"M","op":"stream","target":"All","view":1})", false},
      {R"({"args":[],"method":"M","op":"rpc","target":"All","view":1,"extra":0})", false},
      {R"({"args":[],"method":"M","op":"rpc","target":"All","view":1} x)", false},
      {R"({"args":[],"method":"M","op":"rpc","target":"All","view":1)", false},
      {R"({"args":[{"i":1},],"method":"M","op":"rpc","target":"All","view":1})", false},
      {R"({"args":[],"method":"M","op":"rpc","target":"All","view":01})", false},
      {R"({"args":[],"method":"M","op":"rpc","target":"All","view":1,"local":1})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The 128 is the method length cap, far above any name in the table, so it decides no case
    // here.
    auto f = ScanRpc(c.line, 128);
    ASSERT_EQ(f.has_value(), c.taken);
    if (!f) continue;
    json full = json::parse(c.line);
    // The scanner hands args back as JSON text, so both sides are compared as parsed values and
    // spacing does not matter.
    EXPECT_EQ(json::parse(f->args), full["args"]);
    EXPECT_EQ(f->view, full["view"].get<int64_t>());
    EXPECT_EQ(std::string(f->method), full["method"].get<std::string>());
    EXPECT_EQ(std::string(f->target), full["target"].get<std::string>());
    // A line without "local" must read as false, as in the second case.
    EXPECT_EQ(f->local, full.value("local", false));
  }
  // "Move" has four characters against a cap of 3. The line is otherwise of the accepted shape, so
  // only the cap can refuse it.
  EXPECT_FALSE(ScanRpc(R"({"args":[],"method":"Move","op":"rpc","target":"All","view":1})", 3)) << "method over the cap";
}

}  // namespace
