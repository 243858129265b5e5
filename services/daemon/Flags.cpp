/*
 * Holds a table of named flags, each with a callback that checks a text value and writes it to the
 * caller's variable. The Add functions fill the table, Parse walks the arguments and runs the
 * callbacks, and Given and Usage report on the result. The variables are kept by pointer, so they
 * must outlive parsing, and their value at registration is the default shown in the help.
 */
#include "services/daemon/Flags.h"

#include <boost/asio/ip/address.hpp>

#include <charconv>
#include <stdexcept>

namespace services {
namespace {

bool ParseInt(std::string_view text, int64_t min, int64_t max, int64_t& out) {
  int64_t v = 0;
  // The end check refuses trailing text such as "80x"; empty text, a leading blank and a plus sign
  // fail in from_chars. out keeps its value on failure.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < min || v > max) return false;
  out = v;
  return true;
}

}  // namespace

void FlagSet::Add(Flag flag) {
  // Two flags of one name are a programming error, so this throws instead of going through Parse's
  // error text.
  if (Find(flag.name)) throw std::logic_error("flag --" + flag.name + " added twice");
  flags_.push_back(std::move(flag));
}

const FlagSet::Flag* FlagSet::Find(std::string_view name) const {
  for (const auto& f : flags_)
    if (f.name == name) return &f;
  return nullptr;
}

void FlagSet::AddString(std::string name, std::string* target, std::string help) {
  Add({name, std::move(help), *target, false, [target](std::string_view v, std::string&) {
         *target = std::string(v);
         return true;
       }});
}

void FlagSet::AddAddress(std::string name, std::string* target, std::string help) {
  Add({name, std::move(help), *target, false, [target, name](std::string_view v, std::string& error) {
         boost::system::error_code ec;
         // Parsed only to check it; the target keeps the text as typed.
         boost::asio::ip::make_address(std::string(v), ec);
         if (ec) {
           error = "--" + name + ": '" + std::string(v) + "' is not an IP address";
           return false;
         }
         *target = std::string(v);
         return true;
       }});
}

void FlagSet::AddPort(std::string name, uint16_t* target, std::string help) {
  Add({name, std::move(help), std::to_string(*target), false, [target, name](std::string_view v, std::string& error) {
         int64_t n = 0;
         // The range makes the narrowing to uint16_t below lossless.
         if (!ParseInt(v, 0, 65535, n)) {
           error = "--" + name + ": '" + std::string(v) + "' is not a port number (0-65535)";
           return false;
         }
         *target = static_cast<uint16_t>(n);
         return true;
       }});
}

void FlagSet::AddInt(std::string name, int64_t* target, int64_t min, int64_t max, std::string help) {
  Add({name, std::move(help), std::to_string(*target), false,
       [target, name, min, max](std::string_view v, std::string& error) {
         int64_t n = 0;
         if (!ParseInt(v, min, max, n)) {
           error = "--" + name + ": '" + std::string(v) + "' is not a whole number in " + std::to_string(min) + ".." +
                   std::to_string(max);
           return false;
         }
         *target = n;
         return true;
       }});
}

void FlagSet::AddBool(std::string name, bool* target, std::string help) {
  Add({name, std::move(help), *target ? "true" : "false", true, [target, name](std::string_view v, std::string& error) {
         if (v == "true" || v == "1" || v == "yes") {
           *target = true;
         } else if (v == "false" || v == "0" || v == "no") {
           *target = false;
         } else {
           error = "--" + name + ": '" + std::string(v) + "' is not true or false";
           return false;
         }
         return true;
       }});
}

bool FlagSet::Parse(const std::vector<std::string>& args, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") {
      // Parsing goes on, so a bad argument after --help still makes Parse fail.
      help_ = true;
      continue;
    }
    if (arg.substr(0, 2) != "--" || arg.size() == 2) {
      error = "unexpected argument '" + std::string(arg) + "'";
      return false;
    }
    arg.remove_prefix(2);
    std::string_view name = arg;
    std::string_view value;
    bool hasValue = false;
    // Split at the first '=': "--log-file=a=b" gives the value "a=b", and "--log-file=" gives an
    // empty value, which still counts as a value.
    if (auto eq = arg.find('='); eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      hasValue = true;
    }
    const Flag* flag = Find(name);
    if (!flag) {
      error = "unknown flag --" + std::string(name);
      return false;
    }
    if (!hasValue) {
      // A bare bool flag means true and never takes the next argument, so "--verbose false" fails
      // on "false"; turning it off needs "--verbose=false".
      if (flag->isBool) {
        value = "true";
      } else if (i + 1 < args.size()) {
        // Taken whatever it looks like, which lets a number flag accept "-5".
        value = args[++i];
      } else {
        error = "flag --" + std::string(name) + " needs a value";
        return false;
      }
    }
    if (!flag->apply(value, error)) return false;
    // A repeated flag overwrites both its target and this entry, so the last one wins. Flags
    // applied before an error keep their new values.
    given_[flag->name] = std::string(value);
  }
  return true;
}

// Tells a flag set explicitly to its default from one that was left out.
std::optional<std::string> FlagSet::Given(std::string_view name) const {
  const auto it = given_.find(name);
  if (it == given_.end()) return std::nullopt;
  return it->second;
}

std::string FlagSet::Usage(std::string_view program, std::string_view about) const {
  std::string out = "usage: " + std::string(program) + " [flags]\n" + std::string(about);
  for (const auto& f : flags_) {
    out += "  --" + f.name + (f.isBool ? "" : " <value>") + "  " + f.help;
    if (!f.defaultText.empty()) out += " (default " + f.defaultText + ")";
    out += "\n";
  }
  out += "  -h, --help  show this text\n";
  return out;
}

}  // namespace services
