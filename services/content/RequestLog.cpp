/*
 * Records each request in two steps: Begin stores it and returns its number, and SetFault and
 * Finish later fill in the same entry by that number. One mutex covers entries and counts
 * together, and readers receive copies.
 */
#include "services/content/RequestLog.h"

namespace services {

RequestLog::RequestLog() : start_(std::chrono::steady_clock::now()) {}

int64_t RequestLog::Begin(const std::string& method, const std::string& path, const std::string& query) {
  std::lock_guard lock(mutex_);
  RequestEntry e;
  e.seq = nextSeq_++;
  e.ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
  e.method = method;
  e.path = path;
  e.query = query;
  entries_.push_back(std::move(e));
  // Dropping the oldest entry leaves its path's count in place, so counts can exceed the entries
  // kept.
  if (entries_.size() > kMaxEntries) entries_.pop_front();
  auto [it, inserted] = countIndex_.try_emplace(path, counts_.size());
  if (inserted) counts_.emplace_back(path, 0);
  ++counts_[it->second].second;
  return entries_.back().seq;
}

// Callers must hold mutex_, and the pointer is good only while they do. With 11 as the first kept
// number, 13 is at index 2; dropped or unknown numbers give nullptr.
RequestEntry* RequestLog::Find(int64_t seq) {
  // Sequence numbers are consecutive, so the entry's place follows from the first kept one.
  if (entries_.empty() || seq < entries_.front().seq) return nullptr;
  const auto pos = static_cast<size_t>(seq - entries_.front().seq);
  return pos < entries_.size() ? &entries_[pos] : nullptr;
}

void RequestLog::SetFault(int64_t seq, int faultId) {
  std::lock_guard lock(mutex_);
  if (auto* e = Find(seq)) e->fault = faultId;
}

void RequestLog::Finish(int64_t seq, int status, int64_t bytes) {
  std::lock_guard lock(mutex_);
  if (auto* e = Find(seq)) {
    e->status = status;
    e->bytes = bytes;
  }
}

std::vector<RequestEntry> RequestLog::Entries() const {
  std::lock_guard lock(mutex_);
  return {entries_.begin(), entries_.end()};
}

std::vector<std::pair<std::string, int64_t>> RequestLog::Counts() const {
  std::lock_guard lock(mutex_);
  return counts_;
}

// nextSeq_ runs on, so a late Finish for a cleared request cannot hit a newer entry.
void RequestLog::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
  counts_.clear();
  countIndex_.clear();
}

}  // namespace services
