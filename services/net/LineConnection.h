#pragma once
// The services' line core: one TCP peer speaking newline-delimited lines, driven by a single io_context
// thread. A read lands in a small buffer of the connection's own (a full one is drained through one
// buffer per loop thread; only a line split across reads is kept, and that copy grows only for big
// lines). Writes are deferred to the end of the loop turn: every connection given lines during the turn
// is flushed once, with one gathered write for all it has queued, straight on the socket; only a peer
// that stops taking bytes waits for writability. The outgoing queue is capped per connection and,
// through OutputBudget, per process.
// A standard header first: asio picks its allocator from libstdc++'s config macros, and every
// translation unit must see the same choice.
#include <cstddef>
#include <boost/asio.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include <optional>
#include <thread>

namespace services {

// Bytes queued for peers by every connection of the process. Over the cap, a connection that already has
// more than its fair share waiting is closed as a slow reader, so many slow readers at once cannot grow the
// process without bound: at most cap + connections x (fair share + one line).
class OutputBudget {
 public:
  static constexpr size_t kDefaultCap = 64u << 20;
  static constexpr size_t kFairShare = 256u << 10;
  static OutputBudget& Process();

  void SetCap(size_t bytes) { cap_ = bytes; }
  size_t cap() const { return cap_; }
  size_t queued() const { return queued_; }
  size_t peak() const { return peak_; }
  void ResetPeak() { peak_ = queued_.load(); }
  void Add(size_t n);
  void Release(size_t n) { queued_ -= n; }
  bool Over() const { return queued_ > cap_; }

 private:
  std::atomic<size_t> cap_{kDefaultCap};
  std::atomic<size_t> queued_{0};
  std::atomic<size_t> peak_{0};
};

// Process-wide counters of the line core (benchmarks and dumps read them).
struct LineCounters {
  std::atomic<uint64_t> accepted{0};
  std::atomic<uint64_t> closed{0};
  std::atomic<uint64_t> linesIn{0};
  std::atomic<uint64_t> linesOut{0};
  std::atomic<uint64_t> bytesOut{0};
  std::atomic<uint64_t> writeCalls{0};
  std::atomic<uint64_t> slowReaders{0};
  static LineCounters& Process();
};

class LineConnection : public std::enable_shared_from_this<LineConnection> {
 public:
  using Clock = std::chrono::steady_clock;
  using Line = std::shared_ptr<const std::string>;
  using LineHandler = std::function<void(std::string_view line)>;
  using CloseHandler = std::function<void(const std::string& reason)>;

  struct Limits {
    size_t maxLine = 1 << 20;    // bytes, without the newline
    size_t maxQueued = 1 << 20;  // bytes of undroppable lines waiting for the peer
    bool emptyLines = false;     // hand empty lines over too (an admin port answers every line)
  };

  LineConnection(boost::asio::ip::tcp::socket socket, Limits limits);

  // Starts reading. onLine gets each line without its newline; onClose is called exactly once.
  void start(LineHandler onLine, CloseHandler onClose);

  // Queues a line (the newline is added here). A queue beyond maxQueued closes the connection.
  void send(std::string line);
  void send(Line lineWithNewline);
  // Queues a droppable line under a key: beyond maxPerKey queued lines of that key the oldest
  // one not yet being written is dropped. Returns the number dropped (0 or 1).
  int sendDroppable(Line lineWithNewline, uint64_t key, size_t maxPerKey);

  // Writes bytes at once when nothing is queued or being written (a last notice before a hard stop);
  // false when they could not all go out.
  bool tryWriteNow(std::string_view bytes);
  // Sends what is queued, then closes. Lines arriving afterwards are ignored.
  void closeAfterFlush(const std::string& reason);
  // Closes at once, discarding queued output.
  void close(const std::string& reason);
  // Test hook: stop reading and writing; the socket stays open.
  void goSilent();

  bool isOpen() const { return open_ && !closing_; }
  // Called by the loop's flush at the end of a turn.
  void flush();
  bool silent() const { return silent_; }
  const std::string& peer() const { return peer_; }
  Clock::time_point lastReceived() const { return lastReceived_; }
  size_t queuedBytes() const { return queuedBytes_; }
  uint64_t bytesWritten() const { return bytesWritten_; }

 private:
  struct Out {
    Line line;
    uint64_t key;  // 0 = undroppable
  };
  static constexpr size_t kReadChunk = 512;  // most lines fit; a full chunk is drained in bigger reads
  void readMore();
  void onRead(const boost::system::error_code& ec, size_t n);
  void consume(const char* data, size_t n);
  bool handleLine(std::string_view line);
  void release(size_t bytes);
  void requestFlush();
  void waitWritable();
  void pop();
  void finish(const std::string& reason);

  boost::asio::ip::tcp::socket socket_;
  Limits limits_;
  std::string peer_;
  LineHandler onLine_;
  CloseHandler onClose_;
  std::string pending_;  // the start of a line split across reads
  std::deque<Out> queue_;
  size_t frontWritten_ = 0;  // bytes of the queue's front already written
  size_t queuedBytes_ = 0;    // undroppable lines
  size_t budgetedBytes_ = 0;  // every queued line, as counted in OutputBudget
  uint64_t bytesWritten_ = 0;
  std::string closeReason_;
  bool open_ = true;
  bool closing_ = false;  // closeAfterFlush called
  bool silent_ = false;
  bool dirty_ = false;         // in the loop's flush list
  bool waitingWrite_ = false;  // the socket was full: waiting for writability
  bool reading_ = false;
  std::array<char, kReadChunk> chunk_;
  Clock::time_point lastReceived_ = Clock::now();
};

// Splits a command line into words; a word starting with '"' is a JSON string (so names with blanks work).
std::vector<std::string> SplitCommand(std::string_view command);

}  // namespace services

namespace services {

// An io_context served by one thread, plus a blocking "run this on the loop" for admin calls.
class LoopThread {
 public:
  LoopThread() = default;
  ~LoopThread() { stop(); }
  LoopThread(const LoopThread&) = delete;
  LoopThread& operator=(const LoopThread&) = delete;
  boost::asio::io_context& io() { return io_; }
  void start();
  void stop();
  bool running() const { return thread_.joinable(); }
  bool onLoopThread() const { return std::this_thread::get_id() == loopId_; }
  // Runs fn on the loop and waits for it (up to 5 s). Returns false when the loop is not running.
  bool run(const std::function<void()>& fn);
  // CPU seconds the loop thread has used (benchmarks report work per core with it).
  double cpuSeconds() const;

 private:
  boost::asio::io_context io_;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> guard_;
  std::thread thread_;
  std::thread::id loopId_;
};

}  // namespace services

namespace services {

// Accepts TCP connections and hands each one over as a LineConnection (not yet started).
class LineListener {
 public:
  using AcceptHandler = std::function<void(std::shared_ptr<LineConnection>)>;
  explicit LineListener(boost::asio::io_context& io) : acceptor_(io) {}
  // Throws std::runtime_error naming the service when the address cannot be bound.
  void listen(const std::string& service, const std::string& host, uint16_t port, LineConnection::Limits limits,
              AcceptHandler onAccept);
  uint16_t port() const { return port_; }
  void close();

 private:
  void acceptNext();
  boost::asio::ip::tcp::acceptor acceptor_;
  LineConnection::Limits limits_;
  AcceptHandler onAccept_;
  uint16_t port_ = 0;
};

// Calls fn every period on the loop until cancelled.
class Ticker {
 public:
  explicit Ticker(boost::asio::io_context& io) : timer_(io) {}
  void start(std::chrono::milliseconds period, std::function<void()> fn);
  void cancel();

 private:
  void arm();
  boost::asio::steady_timer timer_;
  std::chrono::milliseconds period_{100};
  std::function<void()> fn_;
  bool active_ = false;
};

}  // namespace services

namespace services {

// A loopback admin port: one command a line, one answer line each (the service's own hooks).
class AdminPort {
 public:
  explicit AdminPort(boost::asio::io_context& io) : listener_(io) {}
  void listen(const std::string& service, uint16_t port, std::function<std::string(const std::string&)> handler);
  uint16_t port() const { return listener_.port(); }
  void close();

 private:
  LineListener listener_;
  std::vector<std::weak_ptr<LineConnection>> open_;
};

}  // namespace services
