/*
 * Checks and reads one relayed call in a single forward pass over the caller's bytes. A cursor
 * object supplies the JSON pieces, the typed-value checks are built from them, and the entry point
 * loops over the keys and records which it has seen. A failed piece can leave the cursor in the
 * middle of a token, so a failure abandons the whole scan. The results are views into the input,
 * which must outlive them.
 */
#include "services/realtime/RpcScan.h"

#include <climits>

namespace services {

namespace {

// A cursor that moves forward only and stays within 0 and the size of the text. The pieces that
// start a token skip whitespace first. eat and literal consume nothing but whitespace when they
// fail, so callers may try one alternative after another; the other pieces give no such promise.
class Scanner {
 public:
  explicit Scanner(std::string_view s) : s_(s) {}

  void ws() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }
  bool eat(char ch) {
    ws();
    if (i_ < s_.size() && s_[i_] == ch) {
      ++i_;
      return true;
    }
    return false;
  }
  bool atEnd() {
    ws();
    return i_ == s_.size();
  }
  size_t pos() const { return i_; }
  // The bytes from start up to the cursor, so it must be called right after the last wanted byte
  // was consumed.
  std::string_view from(size_t start) const { return s_.substr(start, i_ - start); }

  // A string of printable ASCII without escapes (names, op, target, method).
  std::optional<std::string_view> plain() {
    if (!eat('"')) return std::nullopt;
    size_t start = i_;
    while (i_ < s_.size()) {
      unsigned char ch = static_cast<unsigned char>(s_[i_]);
      if (ch == '"') {
        ++i_;
        // The cursor is already past the closing quote, hence the minus one: the view holds
        // neither quote.
        return s_.substr(start, i_ - 1 - start);
      }
      if (ch < 0x20 || ch >= 0x7f || ch == '\\') return std::nullopt;
      ++i_;
    }
    return std::nullopt;
  }

  // Any valid JSON string: escapes (no surrogate escapes) and well-formed UTF-8.
  bool text() {
    if (!eat('"')) return false;
    while (i_ < s_.size()) {
      unsigned char ch = static_cast<unsigned char>(s_[i_]);
      if (ch == '"') {
        ++i_;
        return true;
      }
      if (ch < 0x20) return false;
      if (ch == '\\') {
        // Steps from the backslash to the escape letter; a line that ends on the backslash is
        // refused.
        if (++i_ >= s_.size()) return false;
        char e = s_[i_++];
        if (e == 'u') {
          if (i_ + 4 > s_.size()) return false;
          unsigned v = 0;
          for (int k = 0; k < 4; ++k) {
            char h = s_[i_++];
            v <<= 4;
            if (h >= '0' && h <= '9') v |= unsigned(h - '0');
            else if (h >= 'a' && h <= 'f') v |= unsigned(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F') v |= unsigned(h - 'A' + 10);
            else return false;
          }
          if (v >= 0xD800 && v <= 0xDFFF) return false;  // pairs are left to the full parse
        } else if (e != '"' && e != '\\' && e != '/' && e != 'b' && e != 'f' && e != 'n' && e != 'r' && e != 't') {
          return false;
        }
        continue;
      }
      if (ch < 0x80) {
        ++i_;
        continue;
      }
      if (!utf8()) return false;
    }
    return false;
  }

  // A number token; integral when it has no fraction or exponent. Long ones go the full parse.
  bool number(bool& integral, std::string_view& token) {
    ws();
    size_t start = i_;
    if (i_ < s_.size() && s_[i_] == '-') ++i_;
    if (i_ >= s_.size()) return false;
    // A leading zero ends the integer part. For "012" the token is "0", and the caller then fails
    // on the "1" because it expects a comma or a closing bracket.
    if (s_[i_] == '0') {
      ++i_;
    } else if (s_[i_] >= '1' && s_[i_] <= '9') {
      while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    } else {
      return false;
    }
    integral = true;
    if (i_ < s_.size() && s_[i_] == '.') {
      integral = false;
      if (!digits()) return false;
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      integral = false;
      ++i_;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      size_t expStart = i_;
      if (!digitsHere()) return false;
      // At most two exponent digits are taken: "1e99" passes, "1e100" does not.
      if (i_ - expStart > 2) return false;
    }
    token = from(start);
    return token.size() <= 24;
  }

  bool literal(std::string_view word) {
    ws();
    // Does not look at what follows the word. For "truex" it succeeds, and the caller's next eat
    // refuses the "x".
    if (s_.substr(i_, word.size()) != word) return false;
    i_ += word.size();
    return true;
  }

 private:
  // Skips the decimal point before requiring at least one digit, so "1." fails.
  bool digits() {
    ++i_;
    return digitsHere();
  }
  bool digitsHere() {
    size_t start = i_;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    return i_ > start;
  }
  // Takes one multi-byte character. The first byte gives the number of continuation bytes, n, and
  // narrows the range of the second byte, which rules out overlong forms, surrogates and values
  // above U+10FFFF. For example E0 80 80 is refused because after E0 the second byte must be at
  // least A0.
  bool utf8() {
    unsigned char b0 = static_cast<unsigned char>(s_[i_]);
    size_t n;
    unsigned lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) n = 1;
    else if (b0 == 0xE0) n = 2, lo = 0xA0;
    else if (b0 >= 0xE1 && b0 <= 0xEC) n = 2;
    else if (b0 == 0xED) n = 2, hi = 0x9F;
    else if (b0 >= 0xEE && b0 <= 0xEF) n = 2;
    else if (b0 == 0xF0) n = 3, lo = 0x90;
    else if (b0 >= 0xF1 && b0 <= 0xF3) n = 3;
    else if (b0 == 0xF4) n = 3, hi = 0x8F;
    else return false;
    // All n continuation bytes must lie inside the text before any of them is read.
    if (i_ + n >= s_.size()) return false;
    for (size_t k = 1; k <= n; ++k) {
      unsigned char b = static_cast<unsigned char>(s_[i_ + k]);
      if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return false;
    }
    i_ += n + 1;
    return true;
  }

  std::string_view s_;
  size_t i_ = 0;
};

// Expects an integral token from number, since the characters are not checked again. The limit of
// 11 digits keeps the sum far inside 64 bits; the range test then decides. "2147483648" has 10
// digits and passes the first test but fails the second. out is written on success alone.
bool Int32(std::string_view token, int64_t& out) {
  int64_t v = 0;
  size_t k = 0;
  bool neg = !token.empty() && token[0] == '-';
  if (neg) k = 1;
  if (token.size() - k > 11) return false;
  for (; k < token.size(); ++k) v = v * 10 + (token[k] - '0');
  if (neg) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  out = v;
  return true;
}

// Takes exactly count numbers; a shorter or longer list fails on the comma or the closing bracket.
bool NumberList(Scanner& sc, int count) {
  if (!sc.eat('[')) return false;
  for (int k = 0; k < count; ++k) {
    if (k > 0 && !sc.eat(',')) return false;
    bool integral;
    std::string_view token;
    if (!sc.number(integral, token)) return false;
    if (integral && token.size() > 18) return false;  // beyond 64 bits: the full parse decides
  }
  return sc.eat(']');
}

// One typed value: {"i":5} {"f":1.5} {"b":true} {"s":"x"} {"n":null} {"v3":[..3]} {"q":[..4]}.
bool Typed(Scanner& sc) {
  // Exactly one key is allowed, because the closing brace must follow its value.
  if (!sc.eat('{')) return false;
  auto kind = sc.plain();
  if (!kind || !sc.eat(':')) return false;
  bool integral;
  std::string_view token;
  if (*kind == "i") {
    int64_t v;
    if (!sc.number(integral, token) || !integral || !Int32(token, v)) return false;
  } else if (*kind == "f") {
    if (!sc.number(integral, token) || (integral && token.size() > 18)) return false;
  } else if (*kind == "b") {
    if (!sc.literal("true") && !sc.literal("false")) return false;
  } else if (*kind == "s") {
    if (!sc.text()) return false;
  } else if (*kind == "n") {
    if (!sc.literal("null")) return false;
  } else if (*kind == "v3") {
    if (!NumberList(sc, 3)) return false;
  } else if (*kind == "q") {
    if (!NumberList(sc, 4)) return false;
  } else {
    return false;
  }
  return sc.eat('}');
}

}  // namespace

// Keys may come in any order. Each branch consumes its value, and after a comma another key is
// required, so a trailing comma is refused.
std::optional<RpcFields> ScanRpc(std::string_view line, size_t maxMethodBytes) {
  Scanner sc(line);
  RpcFields f;
  // One bit per key, used both to spot repeats and to check at the end that the required keys
  // came.
  enum : unsigned { kOp = 1, kView = 2, kMethod = 4, kTarget = 8, kArgs = 16, kLocal = 32 };
  unsigned seen = 0;
  auto once = [&](unsigned bit) {
    if (seen & bit) return false;  // a repeated key: the full parse decides which one counts
    seen |= bit;
    return true;
  };
  if (!sc.eat('{')) return std::nullopt;
  do {
    auto key = sc.plain();
    if (!key || !sc.eat(':')) return std::nullopt;
    if (*key == "op") {
      auto op = sc.plain();
      if (!once(kOp) || !op || *op != "rpc") return std::nullopt;
    } else if (*key == "view") {
      bool integral;
      std::string_view token;
      if (!once(kView) || !sc.number(integral, token) || !integral || !Int32(token, f.view)) return std::nullopt;
    } else if (*key == "method") {
      auto m = sc.plain();
      if (!once(kMethod) || !m || m->empty() || m->size() > maxMethodBytes) return std::nullopt;
      f.method = *m;
    } else if (*key == "target") {
      auto t = sc.plain();
      if (!once(kTarget) || !t || (*t != "All" && *t != "Others" && *t != "MasterClient")) return std::nullopt;
      f.target = *t;
    } else if (*key == "args") {
      if (!once(kArgs) || !sc.eat('[')) return std::nullopt;
      // The cursor is one past the bracket, so with the bracket at index 40 it reads 41 and start
      // becomes 40. The forwarded list thus keeps both of its brackets.
      size_t start = sc.pos() - 1;
      // An empty list is accepted here, since the loop below demands a value before it looks for a
      // comma.
      if (!sc.eat(']')) {
        do {
          if (!Typed(sc)) return std::nullopt;
        } while (sc.eat(','));
        if (!sc.eat(']')) return std::nullopt;
      }
      f.args = sc.from(start);
    } else if (*key == "local") {
      if (!once(kLocal)) return std::nullopt;
      if (sc.literal("true")) f.local = true;
      else if (!sc.literal("false")) return std::nullopt;
    } else {
      return std::nullopt;
    }
  } while (sc.eat(','));
  if (!sc.eat('}') || !sc.atEnd()) return std::nullopt;
  // Five keys are required; "local" is left out of the mask because it defaults to false.
  if ((seen & (kOp | kView | kMethod | kTarget | kArgs)) != (kOp | kView | kMethod | kTarget | kArgs)) return std::nullopt;
  return f;
}

}  // namespace services
