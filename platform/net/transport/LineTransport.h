#pragma once
// The clients' one line transport: one non-blocking TCP socket speaking newline-delimited lines, moved
// forward only by Poll() from the frame loop (no thread, no descriptor besides the socket). A connect is
// started at once and completes in a later Poll(); received bytes are split into lines that the caller
// takes one at a time, so a caller can stop mid-batch and take the rest in the next frame.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace lineio {

class LineTransport {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Status { Idle, Connecting, Open, Closed };

  struct Limits {
    size_t maxLine = 1 << 20;    // a longer line from the peer closes the transport
    size_t maxOut = 64u << 20;   // queued output beyond this closes it (a peer that stopped reading)
  };

  LineTransport() = default;
  explicit LineTransport(Limits limits) : limits_(limits) {}
  ~LineTransport();
  LineTransport(const LineTransport&) = delete;
  LineTransport& operator=(const LineTransport&) = delete;

  // Drops any earlier connection and starts connecting. A name that does not resolve or a socket that
  // cannot be made closes the transport at once, with the reason in error().
  void Connect(const std::string& host, uint16_t port);
  // Completes a connect, reads everything the socket has and writes what is queued. Never blocks.
  void Poll();
  // The next complete line (without "\n" or "\r\n"), false when none is waiting.
  bool NextLine(std::string& line);
  bool HasLine() const;
  // Queues a line (the newline is added) and writes as much as the socket takes. Dropped unless Open or
  // Connecting (then it leaves once the connect completes).
  void Send(std::string_view line);
  // Writes what is queued as far as the socket takes it.
  void Flush();
  // Closes at once, silently: queued output and unread lines are dropped.
  void Close();
  // Connecting or open: the socket is there.
  bool live() const { return status_ == Status::Connecting || status_ == Status::Open; }

  Status status() const { return status_; }
  bool open() const { return status_ == Status::Open; }
  // Set once the transport closed by itself: why ("connection refused", "closed by the peer", ...).
  const std::string& error() const { return error_; }
  // The connect never completed (refused, unreachable, unresolved), as opposed to a loss after it.
  bool failedToConnect() const { return failedToConnect_; }
  bool lineTooLong() const { return lineTooLong_; }
  Clock::time_point connectStarted() const { return connectStarted_; }
  Clock::time_point lastReceived() const { return lastReceived_; }
  size_t queuedBytes() const { return out_.size() - outSent_; }
  // The socket, for callers that wait on many transports at once (epoll); -1 when there is none.
  int fd() const { return fd_; }

 private:
  void Fail(const std::string& why);
  void ReadAll();

  Limits limits_;
  int fd_ = -1;
  Status status_ = Status::Idle;
  std::string error_;
  bool failedToConnect_ = false;
  bool lineTooLong_ = false;
  bool peerClosed_ = false;  // reported once the lines before the close are taken
  std::string peerCloseReason_;
  std::string in_;
  size_t inTaken_ = 0;  // bytes of in_ already handed out as lines
  std::string out_;
  size_t outSent_ = 0;
  Clock::time_point connectStarted_{};
  Clock::time_point lastReceived_{};
};

}  // namespace lineio
