/*
 * Moves newline-delimited text over one non-blocking TCP socket, driven by the caller. Connect
 * starts the connection, Poll completes it, then reads into in_ and writes from out_, and NextLine
 * cuts lines out of in_. Both buffers keep an offset of bytes already used and are compacted only
 * now and then. A loss noticed while reading or writing is first just noted in peerClosed_, and
 * NextLine turns it into Closed once no complete line is left.
 */
#include "net/transport/LineTransport.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lineio {

LineTransport::~LineTransport() { Close(); }

void LineTransport::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  in_.clear();
  inTaken_ = 0;
  out_.clear();
  outSent_ = 0;
  peerClosed_ = false;
  // A transport that was never connected stays Idle.
  if (status_ != Status::Idle) status_ = Status::Closed;
}

void LineTransport::Fail(const std::string& why) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // Must be tested before status_ changes, as Connecting is what tells a failed connect from a
  // later loss.
  if (status_ == Status::Connecting) failedToConnect_ = true;
  status_ = Status::Closed;
  error_ = why;
  out_.clear();
  outSent_ = 0;
}

void LineTransport::Connect(const std::string& host, uint16_t port) {
  Close();
  status_ = Status::Connecting;
  error_.clear();
  failedToConnect_ = lineTooLong_ = false;
  connectStarted_ = lastReceived_ = Clock::now();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  const std::string service = std::to_string(port);
  // The name lookup finishes inside this call; only the TCP handshake is left for Poll.
  if (const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &res); rc != 0 || !res) {
    Fail("cannot resolve " + host + ": " + ::gai_strerror(rc));
    return;
  }
  fd_ = ::socket(res->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    ::freeaddrinfo(res);
    Fail(std::string("cannot make a socket: ") + std::strerror(errno));
    return;
  }
  // TCP_NODELAY sends short lines at once instead of holding them back to be merged.
  const int one = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  const int rc = ::connect(fd_, res->ai_addr, res->ai_addrlen);
  // Saved first, because freeaddrinfo may change errno.
  const int err = errno;
  ::freeaddrinfo(res);
  if (rc == 0) {
    status_ = Status::Open;
  } else if (err != EINPROGRESS) {
    Fail(std::strerror(err));
  }
}

void LineTransport::Poll() {
  if (fd_ < 0) return;
  if (status_ == Status::Connecting) {
    // The socket becomes writable when the handshake ends, whether it worked or not; SO_ERROR then
    // tells which. The zero timeout makes this a mere check.
    pollfd p{fd_, POLLOUT, 0};
    if (::poll(&p, 1, 0) <= 0) return;
    int err = 0;
    socklen_t len = sizeof err;
    ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len);
    if (err != 0) {
      Fail(std::strerror(err));
      return;
    }
    status_ = Status::Open;
    lastReceived_ = Clock::now();
  }
  // Reading comes first: a failing send sets peerClosed_, after which ReadAll would no longer
  // fetch the peer's last lines.
  ReadAll();
  Flush();
}

void LineTransport::ReadAll() {
  // Keep unread lines from growing without end when the caller takes fewer than arrive.
  if (inTaken_ > 0 && inTaken_ * 2 >= in_.size()) {
    in_.erase(0, inTaken_);
    inTaken_ = 0;
  }
  char buf[16384];
  while (fd_ >= 0 && !peerClosed_) {
    const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n > 0) {
      in_.append(buf, static_cast<size_t>(n));
      lastReceived_ = Clock::now();
      if (in_.size() - inTaken_ > 8 * limits_.maxLine) return;  // the rest waits for the next poll
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    // The status stays Open so that NextLine can still hand out the lines received before the
    // close.
    peerClosed_ = true;
    peerCloseReason_ = n == 0 ? "closed by the peer" : std::string("socket error: ") + std::strerror(errno);
  }
}

bool LineTransport::HasLine() const {
  return in_.find('\n', inTaken_) != std::string::npos;
}

bool LineTransport::NextLine(std::string& line) {
  if (status_ != Status::Open) return false;
  const size_t nl = in_.find('\n', inTaken_);
  if (nl == std::string::npos) {
    // Gives up on an unfinished line that is already too long instead of buffering until its
    // newline comes.
    if (in_.size() - inTaken_ > limits_.maxLine) {
      lineTooLong_ = true;
      Fail("line over " + std::to_string(limits_.maxLine) + " bytes");
    } else if (peerClosed_) {
      Fail(peerCloseReason_);
    }
    return false;
  }
  size_t end = nl;
  // The bound keeps an empty line from looking back into the previous one. With "ab\r\ncd", nl is
  // 3 and end is 2, so the line is "ab", inTaken_ becomes 4, and "cd" waits for its newline.
  if (end > inTaken_ && in_[end - 1] == '\r') --end;
  if (end - inTaken_ > limits_.maxLine) {
    lineTooLong_ = true;
    Fail("line over " + std::to_string(limits_.maxLine) + " bytes");
    return false;
  }
  line.assign(in_, inTaken_, end - inTaken_);
  inTaken_ = nl + 1;
  return true;
}

void LineTransport::Send(std::string_view line) {
  if (status_ != Status::Open && status_ != Status::Connecting) return;
  if (outSent_ > 0 && outSent_ * 2 >= out_.size()) {
    out_.erase(0, outSent_);
    outSent_ = 0;
  }
  out_.append(line);
  out_.push_back('\n');
  // Counts only bytes not yet sent; the used front part of out_ does not matter.
  if (queuedBytes() > limits_.maxOut) {
    Fail("output queue over " + std::to_string(limits_.maxOut) + " bytes (the peer stopped reading)");
    return;
  }
  Flush();
}

void LineTransport::Flush() {
  while (fd_ >= 0 && status_ == Status::Open && outSent_ < out_.size()) {
    // The socket may take only part, so outSent_ remembers where to go on. MSG_NOSIGNAL turns a
    // broken connection into an error instead of a SIGPIPE that would end the process.
    const ssize_t n = ::send(fd_, out_.data() + outSent_, out_.size() - outSent_, MSG_NOSIGNAL);
    if (n > 0) {
      outSent_ += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    // Reported once the lines already received are taken, like a close by the peer.
    peerClosed_ = true;
    peerCloseReason_ = std::string("socket error: ") + std::strerror(errno);
    return;
  }
  if (outSent_ == out_.size()) {
    out_.clear();
    outSent_ = 0;
  }
}

}  // namespace lineio
