/*
 * Carries newline-separated text over non-blocking TCP sockets. Incoming bytes pass from readMore
 * through onRead and consume to handleLine, which calls the owner's handler. Outgoing lines are
 * queued, and the first one in a loop turn puts the connection on its context's flush list, so
 * flush can send many lines with one call. Errors, broken limits and requested closes all end in
 * finish, which reports the close once. A process-wide budget and counters are shared between
 * connections. The loop thread, listener, ticker and admin port at the end are the pieces a line
 * server is put together from.
 */
#include "services/net/LineConnection.h"

#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>

namespace services {

OutputBudget& OutputBudget::Process() {
  static OutputBudget budget;
  return budget;
}

// Keeps the peak without a lock: a failed exchange reloads `peak`, so the loop ends once the
// stored value is at least `now`.
void OutputBudget::Add(size_t n) {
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

// Drains a socket whose own small buffer came back full: bigger reads, straight from the kernel.
std::vector<char>& ThreadReadBuffer() {
  // One buffer per thread spares each connection its own 64 KiB. The next read overwrites it, so a
  // line handler must copy whatever it keeps.
  thread_local std::vector<char> buffer(64 * 1024);
  return buffer;
}

// The connections given lines during this loop turn. One flush is posted behind the handlers already
// due, so every line they queue for a peer leaves in that peer's one write.
class FlushList : public boost::asio::execution_context::service {
 public:
  using key_type = FlushList;
  // use_service finds the list by this id and creates it on first use, which gives each execution
  // context one list.
  static inline boost::asio::execution_context::id id;
  explicit FlushList(boost::asio::execution_context& ctx) : service(ctx) {}

  template <class Executor>
  void add(std::shared_ptr<LineConnection> c, const Executor& ex) {
    // The shared_ptr keeps the connection alive until its flush, even if its owner lets go earlier
    // in the turn.
    dirty_.push_back(std::move(c));
    if (posted_) return;
    posted_ = true;
    boost::asio::post(ex, [this] { run(); });
  }

 private:
  void run() {
    posted_ = false;
    // Swapped out before the walk: a flush can run a close handler that sends on other
    // connections. Those land in dirty_ and post a new run instead of growing the vector being
    // iterated.
    batch_.swap(dirty_);
    for (auto& c : batch_) c->flush();
    batch_.clear();
  }
  // Runs while the context is torn down, and lets go of connections whose sockets belong to that
  // same context.
  void shutdown() override {
    dirty_.clear();
    batch_.clear();
  }

  std::vector<std::shared_ptr<LineConnection>> dirty_;
  std::vector<std::shared_ptr<LineConnection>> batch_;
  bool posted_ = false;
};

}  // namespace

LineConnection::LineConnection(boost::asio::ip::tcp::socket socket, Limits limits)
    : socket_(std::move(socket)), limits_(limits) {
  boost::system::error_code ec;
  auto ep = socket_.remote_endpoint(ec);
  peer_ = ec ? std::string("?") : ep.address().to_string() + ":" + std::to_string(ep.port());
  socket_.set_option(boost::asio::ip::tcp::no_delay(true), ec);
  // The read_some loop in onRead depends on this: on a blocking socket it would hang the event
  // loop once the kernel had no more bytes.
  socket_.non_blocking(true, ec);
  ++LineCounters::Process().accepted;
}

void LineConnection::start(LineHandler onLine, CloseHandler onClose) {
  onLine_ = std::move(onLine);
  onClose_ = std::move(onClose);
  readMore();
}

// A read op with a buffer of its own: the reactor reads as soon as the socket is readable, and re-arming
// it costs no system call (a bare readiness wait would re-register the socket every time).
void LineConnection::readMore() {
  // One read at a time, since two pending reads would both write into chunk_.
  if (!open_ || silent_ || reading_) return;
  reading_ = true;
  socket_.async_read_some(boost::asio::buffer(chunk_),
                          [self = shared_from_this()](const boost::system::error_code& ec, size_t n) {
                            self->reading_ = false;
                            self->onRead(ec, n);
                          });
}

void LineConnection::onRead(const boost::system::error_code& ec, size_t n) {
  if (!open_) return;
  if (ec) {
    finish(ec == boost::asio::error::eof ? "closed by peer" : "socket error: " + ec.message());
    return;
  }
  if (silent_) return;
  lastReceived_ = Clock::now();
  consume(chunk_.data(), n);
  // A full chunk: there may be more waiting.
  while (n == chunk_.size() && open_ && !closing_ && !silent_) {
    auto& buffer = ThreadReadBuffer();
    boost::system::error_code rec;
    n = socket_.read_some(boost::asio::buffer(buffer), rec);
    if (rec == boost::asio::error::would_block || rec == boost::asio::error::try_again) break;
    if (rec) {
      finish(rec == boost::asio::error::eof ? "closed by peer" : "socket error: " + rec.message());
      return;
    }
    consume(buffer.data(), n);
    // A short read means the socket is drained for now, so control goes back to the asynchronous
    // read.
    if (n < buffer.size()) break;
    n = chunk_.size();  // the big buffer came back full too: read on
  }
  if (open_ && !closing_) readMore();
}

// False when the connection closed or stopped taking lines.
bool LineConnection::handleLine(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // Measured after the "\r" is gone. That is why consume tolerates maxLine + 1 unfinished bytes:
  // with a limit of 100, byte 101 may be the "\r" of a line that still fits.
  if (line.size() > limits_.maxLine) {
    close("line too long");
    return false;
  }
  if (!line.empty() || limits_.emptyLines) {
    ++LineCounters::Process().linesIn;
    onLine_(line);
  }
  // The handler may have closed or silenced the connection, so its state is read again here.
  return open_ && !closing_ && !silent_;
}

// Whole lines go out as views into the read buffer; only an unfinished tail is copied. "ab\ncd"
// delivers "ab" and keeps "cd" in pending_, and a later "ef\n" completes it to "cdef".
void LineConnection::consume(const char* data, size_t n) {
  std::string_view in(data, n);
  if (!pending_.empty()) {
    const size_t nl = in.find('\n');
    if (nl == std::string_view::npos) {
      pending_.append(in);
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

// Only this overload adds the newline. A shared Line is queued byte for byte and must already end
// in one.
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
  // Two tallies: queuedBytes_ covers ordinary lines only and is held against maxQueued, while
  // budgetedBytes_ also covers droppable lines and mirrors this connection's part of the process
  // budget.
  queuedBytes_ += line->size();
  budgetedBytes_ += line->size();
  budget.Add(line->size());
  queue_.push_back({std::move(line), 0});
  if (queuedBytes_ > limits_.maxQueued) {
    ++LineCounters::Process().slowReaders;
    close("slow reader (outgoing queue over limit)");
    return;
  }
  requestFlush();
}

void LineConnection::requestFlush() {
  // With a write wait pending, its handler will flush anyway; with dirty_ set, a flush is already
  // due.
  if (dirty_ || waitingWrite_) return;
  dirty_ = true;
  boost::asio::use_service<FlushList>(boost::asio::query(socket_.get_executor(), boost::asio::execution::context))
      .add(shared_from_this(), socket_.get_executor());
}

void LineConnection::release(size_t bytes) {
  budgetedBytes_ -= bytes;
  OutputBudget::Process().Release(bytes);
}

// Queues a line that newer ones may replace, keeping at most maxPerKey unsent lines of a key. With
// a limit of 3 and three waiting, the oldest is removed, the new one joins the end and the result
// is 1. The key must not be 0: that marks ordinary lines, whose size pop takes off queuedBytes_.
// Droppable lines never close the connection as a slow reader.
int LineConnection::sendDroppable(Line line, uint64_t key, size_t maxPerKey) {
  if (!open_ || closing_ || silent_) return 0;
  int dropped = 0;
  size_t count = 0;
  // A line already partly written must go out whole.
  const size_t first = frontWritten_ > 0 ? 1 : 0;
  for (size_t i = first; i < queue_.size(); ++i)
    if (queue_[i].key == key) ++count;
  if (count >= maxPerKey) {
    for (size_t i = first; i < queue_.size(); ++i) {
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
  requestFlush();
  return dropped;
}

void LineConnection::pop() {
  const size_t size = queue_.front().line->size();
  if (queue_.front().key == 0) queuedBytes_ -= size;
  release(size);
  queue_.pop_front();
  frontWritten_ = 0;
}

// Writes what is queued, up to kMaxGather lines a call, until the queue is empty or the socket is full.
void LineConnection::flush() {
  // Cleared first, so that a later send can ask for a new flush.
  dirty_ = false;
  if (!open_ || silent_ || waitingWrite_) return;
  auto& counters = LineCounters::Process();
  iovec iov[kMaxGather];
  while (!queue_.empty()) {
    size_t n = 0;
    size_t want = 0;
    for (; n < queue_.size() && n < kMaxGather; ++n) {
      const std::string& text = *queue_[n].line;
      // Only the front line can be partly written; its sent bytes are skipped.
      const size_t skip = n == 0 ? frontWritten_ : 0;
      iov[n].iov_base = const_cast<char*>(text.data() + skip);
      iov[n].iov_len = text.size() - skip;
      want += iov[n].iov_len;
    }
    msghdr msg{};
    msg.msg_iov = iov;
    msg.msg_iovlen = n;
    ++counters.writeCalls;
    // MSG_NOSIGNAL turns a write to a closed peer into an error return, where SIGPIPE would by
    // default end the process.
    const ssize_t wrote = ::sendmsg(socket_.native_handle(), &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        waitWritable();
        return;
      }
      finish(std::string("socket error: ") + std::strerror(errno));
      return;
    }
    size_t left = size_t(wrote);
    bytesWritten_ += left;
    counters.bytesOut += left;
    // Pays the written bytes off against the queue. With lines of 10, 20 and 5 bytes, 4 already
    // sent of the first, a write of 16 finishes the first with 6 and leaves frontWritten_ at 10 in
    // the second.
    while (left > 0) {
      const size_t rest = queue_.front().line->size() - frontWritten_;
      if (left < rest) {
        frontWritten_ += left;
        break;
      }
      left -= rest;
      ++counters.linesOut;
      pop();
    }
    if (size_t(wrote) < want) {
      waitWritable();
      return;
    }
  }
  // The empty reason makes finish report the one closeAfterFlush stored.
  if (closing_) finish("");
}

void LineConnection::waitWritable() {
  waitingWrite_ = true;
  socket_.async_wait(boost::asio::ip::tcp::socket::wait_write, [self = shared_from_this()](const boost::system::error_code& ec) {
    self->waitingWrite_ = false;
    if (!self->open_) return;
    if (ec) {
      self->finish("socket error: " + ec.message());
      return;
    }
    self->flush();
  });
}

// Bypasses the queue, so it refuses while anything is waiting: the bytes would overtake earlier
// lines or land inside one. It adds no newline, and false can also follow a partial write.
bool LineConnection::tryWriteNow(std::string_view bytes) {
  if (!open_ || silent_ || waitingWrite_ || !queue_.empty()) return false;
  boost::system::error_code ec;
  const size_t n = socket_.write_some(boost::asio::buffer(bytes.data(), bytes.size()), ec);
  return !ec && n == bytes.size();
}

void LineConnection::closeAfterFlush(const std::string& reason) {
  if (!open_ || closing_) return;
  // From here on send refuses new lines, so the queue can only shrink and flush gets to its
  // closing finish.
  closing_ = true;
  closeReason_ = reason;
  if (queue_.empty() && !waitingWrite_) {
    finish(reason);
    return;
  }
  requestFlush();
}

void LineConnection::close(const std::string& reason) { finish(reason); }

// Leaves the socket open but mute. Queued lines are popped to return their bytes to the budget. A
// read already pending still passes an error to finish, but its data is discarded and no further
// read is armed.
void LineConnection::goSilent() {
  silent_ = true;
  while (!queue_.empty()) pop();
}

void LineConnection::finish(const std::string& reason) {
  // The first caller wins; later calls, even from inside the close handler, do nothing.
  if (!open_) return;
  open_ = false;
  ++LineCounters::Process().closed;
  // Queued lines are dropped with the socket.
  release(budgetedBytes_);
  queue_.clear();
  queuedBytes_ = 0;
  frontWritten_ = 0;
  boost::system::error_code ec;
  socket_.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ec);
  socket_.close(ec);
  // Moved to a local so the handler runs at most once and its captures are freed on return.
  auto cb = std::move(onClose_);
  onClose_ = nullptr;
  if (cb) cb(reason.empty() ? closeReason_ : reason);
}

// Splits on spaces, except that a token opening with a quote runs to its closing quote: say "a b"
// 5 gives say, a b and 5. A quoted token that is not valid JSON, such as one never closed, is kept
// as typed, quote included.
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

void LoopThread::start() {
  // Without the guard, run() would return as soon as the loop had nothing to do.
  guard_.emplace(io_.get_executor());
  std::promise<void> started;
  auto f = started.get_future();
  thread_ = std::thread([this, &started] {
    // Set before start() returns, so the id is in place for callers that use it afterwards.
    loopId_ = std::this_thread::get_id();
    started.set_value();
    io_.run();
  });
  f.wait();
}

// Call it from another thread, as a thread cannot join itself. Handlers still queued are not run.
void LoopThread::stop() {
  if (!thread_.joinable()) return;
  guard_.reset();
  io_.stop();
  thread_.join();
}

// CPU time used by the loop thread, readable from other threads; 0 when it is not running or its
// clock cannot be had.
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
  // Posting and waiting from the loop's own thread would block the very loop that has to run fn.
  if (onLoopThread()) {
    fn();
    return true;
  }
  // Shared with the posted handler because a timeout returns while that handler may still be
  // queued. After false, fn can still run later, so whatever it refers to must outlive this call.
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
  // Each step runs only if the one before succeeded, so the exception carries the first failure.
  // The host must be a literal address; names are not resolved.
  if (!ec) acceptor_.open(ep.protocol(), ec);
  if (!ec) acceptor_.set_option(boost::asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(ep, ec);
  if (!ec) acceptor_.listen(boost::asio::socket_base::max_listen_connections, ec);
  if (ec) throw std::runtime_error(service + ": cannot listen on " + host + ":" + std::to_string(port) + ": " + ec.message());
  // Read back from the socket, since port 0 lets the system choose.
  port_ = acceptor_.local_endpoint().port();
  acceptNext();
}

void LineListener::acceptNext() {
  acceptor_.async_accept([this](const boost::system::error_code& ec, boost::asio::ip::tcp::socket s) {
    if (ec) {
      // Other accept errors do not end the listener; only a cancelled or closed acceptor stops the
      // chain.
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
    if (ec || !active_) return;
    // Re-armed after fn_ returns, so calls never overlap: a 100 ms period with 30 ms of work ticks
    // about every 130 ms.
    fn_();
    arm();
  });
}

void Ticker::cancel() {
  // Cleared as well as cancelling, because a wait that has already expired still delivers its
  // handler without an error.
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
    // Forgets ended connections at each accept, so the list does not grow with every past client.
    std::erase_if(open_, [](const std::weak_ptr<LineConnection>& w) { return w.expired(); });
    open_.push_back(c);
    // The connection stores this handler itself; a shared_ptr in it would be a cycle that keeps
    // the connection alive.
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
