#pragma once
// A bare line client for wire-level tests: blocking writes, reads with a time limit.
#include <boost/asio.hpp>
#include <nlohmann/json.hpp>
#include <poll.h>

#include <chrono>
#include <optional>
#include <string>

namespace rttest {

class RawClient {
 public:
  explicit RawClient(uint16_t port, int receiveBuffer = 0) {
    boost::asio::ip::tcp::endpoint ep(boost::asio::ip::make_address("127.0.0.1"), port);
    sock_.open(ep.protocol());
    if (receiveBuffer > 0) sock_.set_option(boost::asio::socket_base::receive_buffer_size(receiveBuffer));
    sock_.connect(ep);
  }

  bool SendRaw(std::string_view bytes) {
    boost::system::error_code ec;
    boost::asio::write(sock_, boost::asio::buffer(bytes.data(), bytes.size()), ec);
    return !ec;
  }
  bool Send(const nlohmann::json& j) { return SendRaw(j.dump() + "\n"); }

  // The next line, or nothing on close or when the time runs out.
  std::optional<nlohmann::json> Read(std::chrono::milliseconds limit = std::chrono::milliseconds(2000)) {
    auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (auto pos = in_.find('\n'); pos != std::string::npos) {
        std::string line = in_.substr(0, pos);
        in_.erase(0, pos + 1);
        return nlohmann::json::parse(line);
      }
      if (!Fill(until)) return std::nullopt;
    }
  }

  // Reads until a message with this op arrives (others are skipped).
  std::optional<nlohmann::json> Expect(const std::string& op,
                                       std::chrono::milliseconds limit = std::chrono::milliseconds(2000)) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      auto j = Read(std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()));
      if (!j) return std::nullopt;
      if ((*j)["op"] == op) return j;
    }
    return std::nullopt;
  }

  // True when the server closed the connection within the limit (pending data is discarded).
  bool WaitClosed(std::chrono::milliseconds limit = std::chrono::milliseconds(3000)) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (Fill(until)) in_.clear();
    return closed_;
  }

  bool Hello(const std::string& nick, const std::string& appId = "test-app") {
    Send({{"op", "hello"}, {"appId", appId}, {"gameVersion", "1"}, {"nick", nick}});
    auto w = Expect("welcome");
    if (w) userId = (*w)["userId"];
    return w.has_value();
  }

  std::string userId;

 private:
  // False on close or time out.
  bool Fill(std::chrono::steady_clock::time_point until) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{sock_.native_handle(), POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char buf[65536];
    boost::system::error_code ec;
    size_t n = sock_.read_some(boost::asio::buffer(buf), ec);
    if (ec) {
      closed_ = true;
      return false;
    }
    in_.append(buf, n);
    return true;
  }

  boost::asio::io_context io_;
  boost::asio::ip::tcp::socket sock_{io_};
  std::string in_;
  bool closed_ = false;
};

}  // namespace rttest
