/*
 * Moves newline-delimited text over TCP on one event loop thread, and supplies that thread, the
 * accept loop, a repeating timer and a loopback admin port. Incoming bytes go from a readiness
 * wait through a split into lines to the line handler; outgoing lines wait in a queue that is
 * written in batches. A pending read or write holds a shared pointer to its connection, which
 * keeps it alive. Connections, listeners and timers have no locks, so once the loop runs they must
 * be used on its thread; the output budget and the counters are atomics shared by the process.
 */
#include "services/net/LineConnection.h"

#include <nlohmann/json.hpp>

namespace services {

OutputBudget& OutputBudget::Process() {
  static OutputBudget budget;
  return budget;
}

void OutputBudget::Add(size_t n) {
  // The atomic += yields this caller's own total. A failed exchange reloads peak: with now at 900
  // and peak at 700, another thread storing 950 makes the exchange fail, peak becomes 950 and the
  // loop ends without lowering it.
  const size_t now = queued_ += n;
  size_t peak = peak_.load();
  while (now > peak && !peak_.compare_exchange_weak(peak, now)) {
  }
}

LineCounters& LineCounters::Process() {
  static LineCounters counters;
  return counters;
}

namespace {

// Lines gathered into one write at most (the kernel's iovec limit is 1024).
constexpr size_t kMaxGather = 512;
// A split line's copy above this is given back once the line is done.
constexpr size_t kKeepPending = 16u << 10;

// One read buffer per loop thread: reads wait for readiness first, then fill this, so only connections
// with data in hand touch it.
std::vector<char>& ThreadReadBuffer() {
  thread_local std::vector<char> buffer(64 * 1024);
  return buffer;
}

}  // namespace

LineConnection::LineConnection(boost::asio::ip::tcp::socket socket, Limits limits)
    : socket_(std::move(socket)), limits_(limits) {
  boost::system::error_code ec;
  auto ep = socket_.remote_endpoint(ec);
  peer_ = ec ? std::string("?") : ep.address().to_string() + ":" + std::to_string(ep.port());
  socket_.set_option(boost::asio::ip::tcp::no_delay(true), ec);
  // Without this, read_some and write_some could hold up the loop thread, and the other
  // connections on it, when the socket is not ready.
  socket_.non_blocking(true, ec);
  ++LineCounters::Process().accepted;
}

void LineConnection::start(LineHandler onLine, CloseHandler onClose) {
  onLine_ = std::move(onLine);
  onClose_ = std::move(onClose);
  readMore();
}

void LineConnection::readMore() {
  if (!open_ || silent_ || reading_) return;
  reading_ = true;
  socket_.async_wait(boost::asio::ip::tcp::socket::wait_read,
                     [self = shared_from_this()](const boost::system::error_code& ec) {
                       self->reading_ = false;
                       self->onReadable(ec);
                     });
}

void LineConnection::onReadable(const boost::system::error_code& ec) {
  if (!open_) return;
  if (ec) {
    finish("socket error: " + ec.message());
    return;
  }
  if (silent_) return;
  auto& buffer = ThreadReadBuffer();
  boost::system::error_code rec;
  const size_t n = socket_.read_some(boost::asio::buffer(buffer), rec);
  if (rec == boost::asio::error::would_block || rec == boost::asio::error::try_again) {
    readMore();
    return;
  }
  if (rec) {
    finish(rec == boost::asio::error::eof ? "closed by peer" : "socket error: " + rec.message());
    return;
  }
  lastReceived_ = Clock::now();
  consume(buffer.data(), n);
  if (open_ && !closing_) readMore();
}

// False when the connection closed or stopped taking lines.
bool LineConnection::handleLine(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.size() > limits_.maxLine) {
    close("line too long");
    return false;
  }
  if (!line.empty() || limits_.emptyLines) {
    ++LineCounters::Process().linesIn;
    // The view points into the thread's shared read buffer or a local string in consume, so the
    // handler must copy whatever it keeps.
    onLine_(line);
  }
  return open_ && !closing_ && !silent_;
}

// Cuts the input at newlines and keeps an unfinished tail in pending_. After "ab\ncd" it hands
// over "ab" and stores "cd"; a later "e\n" completes "cde". Lines lying whole in the buffer are
// passed on without a copy.
void LineConnection::consume(const char* data, size_t n) {
  std::string_view in(data, n);
  if (!pending_.empty()) {
    const size_t nl = in.find('\n');
    if (nl == std::string_view::npos) {
      pending_.append(in);
      // One byte over maxLine is let through because the last one may be a carriage return that
      // handleLine strips.
      if (pending_.size() > limits_.maxLine + 1) close("line too long");
      return;
    }
    pending_.append(in.substr(0, nl));
    in.remove_prefix(nl + 1);
    std::string line;
    line.swap(pending_);
    if (!handleLine(line)) return;
    if (line.capacity() <= kKeepPending) {
      line.clear();
      pending_.swap(line);  // keep a small allocation for the next split line
    }
  }
  while (!in.empty()) {
    const size_t nl = in.find('\n');
    if (nl == std::string_view::npos) {
      if (in.size() > limits_.maxLine + 1) {
        close("line too long");
        return;
      }
      pending_.assign(in);
      return;
    }
    if (!handleLine(in.substr(0, nl))) return;
    in.remove_prefix(nl + 1);
  }
}

void LineConnection::send(std::string line) {
  line.push_back('\n');
  send(std::make_shared<const std::string>(std::move(line)));
}

void LineConnection::send(Line line) {
  if (!open_ || closing_ || silent_) return;
  auto& budget = OutputBudget::Process();
  // Over the process cap, a peer that already has more than its share waiting is the one to let go.
  if (budget.Over() && budgetedBytes_ > OutputBudget::kFairShare) {
    ++LineCounters::Process().slowReaders;
    close("slow reader (process output over limit)");
    return;
  }
  queuedBytes_ += line->size();
  budgetedBytes_ += line->size();
  budget.Add(line->size());
  queue_.push_back({std::move(line), 0});
  // The new line is counted before the test. With maxQueued at 1048576 and 1048000 bytes waiting,
  // a 600-byte line makes 1048600, so the connection closes and that line is dropped with the
  // rest.
  if (queuedBytes_ > limits_.maxQueued) {
    ++LineCounters::Process().slowReaders;
    close("slow reader (outgoing queue over limit)");
    return;
  }
  scheduleWrite();
}

// Writes after the handlers already due have run, so lines queued by them leave in one write.
void LineConnection::scheduleWrite() {
  // No post is needed during a write, because its completion calls writeMore again and picks up
  // the new lines.
  if (writing_ || writeScheduled_) return;
  writeScheduled_ = true;
  boost::asio::post(socket_.get_executor(), [self = shared_from_this()] {
    self->writeScheduled_ = false;
    self->writeMore();
  });
}

void LineConnection::release(size_t bytes) {
  budgetedBytes_ -= bytes;
  OutputBudget::Process().Release(bytes);
}

// Drops the oldest waiting line of the key when maxPerKey are waiting, then queues the new one:
// with a limit of 3 and 3 waiting, one goes and the count stays 3. The key must not be 0, since
// writeMore takes the size of key-0 lines off queuedBytes_, which is not raised here. Droppable
// lines count towards the process budget but not towards maxQueued.
int LineConnection::sendDroppable(Line line, uint64_t key, size_t maxPerKey) {
  if (!open_ || closing_ || silent_) return 0;
  int dropped = 0;
  size_t count = 0;
  // Entries before inFlight_ are being written and their buffers are in use, so they are neither
  // counted nor dropped.
  for (size_t i = inFlight_; i < queue_.size(); ++i)
    if (queue_[i].key == key) ++count;
  if (count >= maxPerKey) {
    for (size_t i = inFlight_; i < queue_.size(); ++i) {
      if (queue_[i].key == key) {
        release(queue_[i].line->size());
        queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(i));
        dropped = 1;
        break;
      }
    }
  }
  budgetedBytes_ += line->size();
  OutputBudget::Process().Add(line->size());
  queue_.push_back({std::move(line), key});
  scheduleWrite();
  return dropped;
}

void LineConnection::writeMore() {
  if (!open_ || silent_ || writing_) return;
  if (queue_.empty()) {
    // The last queued line has left, so a closeAfterFlush in progress can end; the empty reason
    // makes finish use the stored one.
    if (closing_) finish("");
    return;
  }
  gather_.clear();
  size_t n = 0;
  // gather_ points into the strings held by the queue, so the first n entries must stay until the
  // write ends. With 1300 lines waiting, the writes take 512, 512 and 276.
  for (; n < queue_.size() && n < kMaxGather; ++n) gather_.push_back(boost::asio::buffer(*queue_[n].line));
  inFlight_ = n;
  writing_ = true;
  ++LineCounters::Process().writeCalls;
  boost::asio::async_write(socket_, gather_, [self = shared_from_this()](const boost::system::error_code& ec, size_t bytes) {
    self->writing_ = false;
    // finish has already released these bytes from the budget; going on would release them twice.
    if (!self->open_) return;
    if (ec) {
      self->finish("socket error: " + ec.message());
      return;
    }
    self->bytesWritten_ += bytes;
    auto& counters = LineCounters::Process();
    counters.bytesOut += bytes;
    counters.linesOut += self->inFlight_;
    for (size_t i = 0; i < self->inFlight_; ++i) {
      const size_t size = self->queue_.front().line->size();
      if (self->queue_.front().key == 0) self->queuedBytes_ -= size;
      self->release(size);
      self->queue_.pop_front();
    }
    self->inFlight_ = 0;
    self->writeMore();
  });
}

bool LineConnection::tryWriteNow(std::string_view bytes) {
  if (!open_ || silent_ || writing_ || !queue_.empty()) return false;
  boost::system::error_code ec;
  const size_t n = socket_.write_some(boost::asio::buffer(bytes.data(), bytes.size()), ec);
  return !ec && n == bytes.size();
}

void LineConnection::closeAfterFlush(const std::string& reason) {
  if (!open_ || closing_) return;
  closing_ = true;
  closeReason_ = reason;
  if (!writing_ && !writeScheduled_ && queue_.empty()) finish(reason);
}

void LineConnection::close(const std::string& reason) { finish(reason); }

void LineConnection::goSilent() {
  silent_ = true;
  // Entries being written stay alive until the write completes.
  while (queue_.size() > inFlight_) {
    release(queue_.back().line->size());
    if (queue_.back().key == 0) queuedBytes_ -= queue_.back().line->size();
    queue_.pop_back();
  }
}

void LineConnection::finish(const std::string& reason) {
  if (!open_) return;
  // Cleared first so that a close from inside the callback does nothing.
  open_ = false;
  ++LineCounters::Process().closed;
  // Queued lines are dropped with the socket; lines in a write still running are freed when it ends.
  release(budgetedBytes_);
  boost::system::error_code ec;
  socket_.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ec);
  socket_.close(ec);
  auto cb = std::move(onClose_);
  onClose_ = nullptr;
  if (cb) cb(reason.empty() ? closeReason_ : reason);
}

// A quoted word is taken up to its closing quote and unescaped: kick "Ann Lee" 5 gives kick, Ann
// Lee and 5. If the quoted text is not valid JSON, or the closing quote is absent, the raw text is
// kept, opening quote included.
std::vector<std::string> SplitCommand(std::string_view command) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < command.size()) {
    while (i < command.size() && command[i] == ' ') ++i;
    if (i >= command.size()) break;
    if (command[i] == '"') {
      // Find the closing quote that is not escaped, then let the JSON parser unescape.
      size_t j = i + 1;
      while (j < command.size() && command[j] != '"') j += (command[j] == '\\') ? 2 : 1;
      std::string_view tok = command.substr(i, j + 1 - i);
      auto v = nlohmann::json::parse(tok, nullptr, false);
      out.push_back(v.is_string() ? v.get<std::string>() : std::string(tok));
      i = j + 1;
    } else {
      size_t j = command.find(' ', i);
      if (j == std::string_view::npos) j = command.size();
      out.emplace_back(command.substr(i, j - i));
      i = j;
    }
  }
  return out;
}

}  // namespace services

#include <future>

#include <pthread.h>
#include <time.h>

namespace services {

// The work guard keeps io_.run() from returning when nothing is pending. The wait makes sure
// loopId_ is set before start returns, so onLoopThread() can be relied on from then on.
void LoopThread::start() {
  guard_.emplace(io_.get_executor());
  std::promise<void> started;
  auto f = started.get_future();
  thread_ = std::thread([this, &started] {
    loopId_ = std::this_thread::get_id();
    started.set_value();
    io_.run();
  });
  f.wait();
}

// Handlers still queued are not run. Must not be called on the loop thread, which cannot join
// itself.
void LoopThread::stop() {
  if (!thread_.joinable()) return;
  guard_.reset();
  io_.stop();
  thread_.join();
}

double LoopThread::cpuSeconds() const {
  if (!thread_.joinable()) return 0;
  clockid_t cid;
  if (pthread_getcpuclockid(const_cast<std::thread&>(thread_).native_handle(), &cid) != 0) return 0;
  timespec ts{};
  clock_gettime(cid, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

bool LoopThread::run(const std::function<void()>& fn) {
  if (!thread_.joinable()) return false;
  // Waiting here on the loop thread would block the thread that has to run fn, so it is called
  // directly.
  if (onLoopThread()) {
    fn();
    return true;
  }
  // Shared with the posted handler, because fn may finish after the 5-second wait has given up and
  // this call has returned.
  auto done = std::make_shared<std::promise<void>>();
  auto f = done->get_future();
  boost::asio::post(io_, [fn, done] {
    fn();
    done->set_value();
  });
  return f.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
}

}  // namespace services

namespace services {

void LineListener::listen(const std::string& service, const std::string& host, uint16_t port,
                          LineConnection::Limits limits, AcceptHandler onAccept) {
  limits_ = limits;
  onAccept_ = std::move(onAccept);
  boost::system::error_code ec;
  auto addr = boost::asio::ip::make_address(host, ec);
  boost::asio::ip::tcp::endpoint ep(addr, port);
  if (!ec) acceptor_.open(ep.protocol(), ec);
  if (!ec) acceptor_.set_option(boost::asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(ep, ec);
  if (!ec) acceptor_.listen(boost::asio::socket_base::max_listen_connections, ec);
  if (ec) throw std::runtime_error(service + ": cannot listen on " + host + ":" + std::to_string(port) + ": " + ec.message());
  port_ = acceptor_.local_endpoint().port();
  acceptNext();
}

void LineListener::acceptNext() {
  acceptor_.async_accept([this](const boost::system::error_code& ec, boost::asio::ip::tcp::socket s) {
    if (ec) {
      if (ec != boost::asio::error::operation_aborted && acceptor_.is_open()) acceptNext();
      return;
    }
    onAccept_(std::make_shared<LineConnection>(std::move(s), limits_));
    acceptNext();
  });
}

void LineListener::close() {
  boost::system::error_code ec;
  acceptor_.close(ec);
}

void Ticker::start(std::chrono::milliseconds period, std::function<void()> fn) {
  period_ = period;
  fn_ = std::move(fn);
  active_ = true;
  arm();
}

void Ticker::arm() {
  timer_.expires_after(period_);
  timer_.async_wait([this](const boost::system::error_code& ec) {
    // cancel can come when the timer has already expired and its handler is queued without an
    // error, so active_ is tested too. It also ends the wait armed after an fn_ that called
    // cancel.
    if (ec || !active_) return;
    fn_();
    arm();
  });
}

void Ticker::cancel() {
  active_ = false;
  timer_.cancel();
}

}  // namespace services

namespace services {

void AdminPort::listen(const std::string& service, uint16_t port, std::function<std::string(const std::string&)> handler) {
  LineConnection::Limits lim;
  lim.maxLine = 1 << 20;
  lim.maxQueued = 64 << 20;  // dumps can be large; this is a trusted loopback tool
  lim.emptyLines = true;
  listener_.listen(service + " admin", "127.0.0.1", port, lim, [this, handler](std::shared_ptr<LineConnection> c) {
    std::erase_if(open_, [](const std::weak_ptr<LineConnection>& w) { return w.expired(); });
    open_.push_back(c);
    // A shared pointer kept in the connection's own handler would form a cycle and keep the
    // connection alive.
    std::weak_ptr<LineConnection> weak = c;
    c->start([weak, handler](std::string_view line) {
                if (auto self = weak.lock()) self->send(handler(std::string(line)));
              },
              [](const std::string&) {});
  });
}

void AdminPort::close() {
  listener_.close();
  for (auto& w : open_)
    if (auto c = w.lock()) c->closeAfterFlush("shutdown");  // the answer that asked for the stop still leaves
  open_.clear();
}

}  // namespace services
