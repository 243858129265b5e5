#pragma once
// SQLite store of posted game reports: insert and list only, one transaction per report.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace services {

struct StoredReport {
  int64_t id = 0;
  std::string receivedAt;  // UTC "YYYY-MM-DDTHH:MM:SS.mmmZ"
  std::string body;
};

class ReportStore {
 public:
  ReportStore() = default;
  ~ReportStore();
  ReportStore(const ReportStore&) = delete;
  ReportStore& operator=(const ReportStore&) = delete;

  // Opens or creates the store; throws std::runtime_error with the reason.
  void Open(const std::string& path);
  void Close();
  // True once the row is committed.
  bool Insert(const std::string& receivedAt, const std::string& body);
  std::vector<StoredReport> List() const;

 private:
  mutable std::mutex mutex_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
};

// Now as "YYYY-MM-DDTHH:MM:SS.mmmZ".
std::string UtcTimestampNow();

}  // namespace services
