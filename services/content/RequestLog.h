#pragma once
// Log of served requests and arrival counts per path, for tests that assert what the game fetched.

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace services {

struct RequestEntry {
  int64_t seq = 0;
  int64_t ms = 0;          // monotonic, since the service started
  std::string method;
  std::string path;        // decoded, without the query
  std::string query;       // raw
  int status = 0;          // 0 until the reply ends, and for a dropped or closed connection
  int64_t bytes = 0;
  std::optional<int> fault;
};

class RequestLog {
 public:
  static constexpr size_t kMaxEntries = 100000;

  RequestLog();
  int64_t Begin(const std::string& method, const std::string& path, const std::string& query);
  void SetFault(int64_t seq, int faultId);
  void Finish(int64_t seq, int status, int64_t bytes);
  std::vector<RequestEntry> Entries() const;
  std::vector<std::pair<std::string, int64_t>> Counts() const;
  void Clear();

 private:
  RequestEntry* Find(int64_t seq);
  mutable std::mutex mutex_;
  std::chrono::steady_clock::time_point start_;
  std::deque<RequestEntry> entries_;
  int64_t nextSeq_ = 1;
  std::vector<std::pair<std::string, int64_t>> counts_;  // first-seen order
  std::unordered_map<std::string, size_t> countIndex_;
};

}  // namespace services
