/*
 * Keeps posted reports in one SQLite file through a single connection and a single prepared insert
 * statement. Open checks the schema version, creates the table if needed and prepares the insert;
 * Insert and List then work until Close, and on a closed store they return false or an empty list.
 * One mutex guards the connection and the statement, so calls from several threads run one after
 * another. Open throws its failures with a reason, while Insert reports them only as false.
 */
#include "services/content/ReportStore.h"

#include <chrono>
#include <ctime>
#include <stdexcept>

#include <sqlite3.h>

namespace services {

namespace {

void Exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : sqlite3_errmsg(db);
    sqlite3_free(err);
    throw std::runtime_error(msg);
  }
}

int UserVersion(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr) != SQLITE_OK) {
    throw std::runtime_error(sqlite3_errmsg(db));
  }
  int v = 0;
  if (sqlite3_step(st) == SQLITE_ROW) v = sqlite3_column_int(st, 0);
  sqlite3_finalize(st);
  return v;
}

}  // namespace

std::string UtcTimestampNow() {
  const auto now = std::chrono::system_clock::now();
  // Only the part below a second: 1234567 ms leaves 567, printed after the whole seconds taken
  // from the same now.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
  return buf;
}

ReportStore::~ReportStore() { Close(); }

void ReportStore::Open(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (db_) throw std::runtime_error("report store already open");
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    // sqlite3_open_v2 can hand back a handle even when it fails, and that handle must still be
    // closed. The message is copied first because it belongs to the handle.
    std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw std::runtime_error("cannot open report store " + path + ": " + msg);
  }
  try {
    sqlite3_busy_timeout(db, 2000);
    const int version = UserVersion(db);
    // A new file reads as 0 and one set up here as 1; both go through the same repeatable setup
    // below. Anything higher is refused before the journal mode or the table is touched.
    if (version > 1) {
      throw std::runtime_error("report store " + path + " has user_version " + std::to_string(version) +
                               ", newer than this daemon (1)");
    }
    Exec(db, "PRAGMA journal_mode = WAL");
    Exec(db, "PRAGMA synchronous = FULL");
    Exec(db,
         "CREATE TABLE IF NOT EXISTS reports ("
         " id INTEGER PRIMARY KEY AUTOINCREMENT,"
         " received_at TEXT NOT NULL,"
         " body TEXT NOT NULL)");
    Exec(db, "PRAGMA user_version = 1");
    if (sqlite3_prepare_v2(db, "INSERT INTO reports (received_at, body) VALUES (?1, ?2)", -1, &insert_,
                           nullptr) != SQLITE_OK) {
      throw std::runtime_error(sqlite3_errmsg(db));
    }
  } catch (const std::runtime_error& e) {
    sqlite3_close(db);
    const std::string what = e.what();
    // Messages that already name the store and its path pass unchanged; the others get the path
    // put in front.
    if (what.rfind("report store", 0) == 0) throw;
    throw std::runtime_error("cannot open report store " + path + ": " + what);
  }
  // Set last, so a failed Open leaves the store closed and Open can be called again.
  db_ = db;
}

void ReportStore::Close() {
  std::lock_guard lock(mutex_);
  // The statement goes first: sqlite3_close refuses a connection that still has unfinalized
  // statements.
  if (insert_) sqlite3_finalize(insert_);
  insert_ = nullptr;
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

bool ReportStore::Insert(const std::string& receivedAt, const std::string& body) {
  std::lock_guard lock(mutex_);
  if (!db_) return false;
  // Takes the write lock up front, so waiting for another writer, up to the 2000 ms busy timeout,
  // happens here.
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  sqlite3_reset(insert_);
  sqlite3_bind_text(insert_, 1, receivedAt.data(), static_cast<int>(receivedAt.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(insert_, 2, body.data(), static_cast<int>(body.size()), SQLITE_TRANSIENT);
  const bool inserted = sqlite3_step(insert_) == SQLITE_DONE;
  // The reset ends the statement before COMMIT and readies it for the next report; clearing the
  // bindings lets go of the copied body.
  sqlite3_reset(insert_);
  sqlite3_clear_bindings(insert_);
  if (!inserted || sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }
  return true;
}

std::vector<StoredReport> ReportStore::List() const {
  std::lock_guard lock(mutex_);
  std::vector<StoredReport> out;
  if (!db_) return out;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT id, received_at, body FROM reports ORDER BY id", -1, &st, nullptr) !=
      SQLITE_OK) {
    return out;
  }
  while (sqlite3_step(st) == SQLITE_ROW) {
    StoredReport r;
    r.id = sqlite3_column_int64(st, 0);
    // Text before bytes: the byte count is that of the converted text.
    const auto* at = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    r.receivedAt.assign(at ? at : "", static_cast<size_t>(sqlite3_column_bytes(st, 1)));
    const auto* body = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
    r.body.assign(body ? body : "", static_cast<size_t>(sqlite3_column_bytes(st, 2)));
    out.push_back(std::move(r));
  }
  sqlite3_finalize(st);
  return out;
}

}  // namespace services
