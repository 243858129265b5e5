#pragma once
// Command-line flags of the daemon. Each service adds its own flags before parsing; every
// flag is "--name value" or "--name=value"; booleans also accept a bare "--name".
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace services {

class FlagSet {
 public:
  void AddString(std::string name, std::string* target, std::string help);
  void AddPort(std::string name, uint16_t* target, std::string help);  // 0..65535, 0 = any free port
  void AddInt(std::string name, int64_t* target, int64_t min, int64_t max, std::string help);
  void AddBool(std::string name, bool* target, std::string help);
  // An IPv4/IPv6 literal address, checked when parsed.
  void AddAddress(std::string name, std::string* target, std::string help);

  // Returns false with a message on an unknown flag, a missing value or a bad value.
  bool Parse(const std::vector<std::string>& args, std::string& error);
  bool helpRequested() const { return help_; }
  // The text given for --name on the command line (the last one wins), or nullopt when it was not given.
  std::optional<std::string> Given(std::string_view name) const;
  // `about` (what the program does) goes between the usage line and the flags.
  std::string Usage(std::string_view program, std::string_view about = {}) const;

 private:
  struct Flag {
    std::string name;
    std::string help;
    std::string defaultText;
    bool isBool = false;
    std::function<bool(std::string_view value, std::string& error)> apply;
  };
  const Flag* Find(std::string_view name) const;
  void Add(Flag flag);

  std::vector<Flag> flags_;
  std::map<std::string, std::string, std::less<>> given_;
  bool help_ = false;
};

}  // namespace services
