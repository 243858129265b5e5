// The content service's endpoints over a small folder: list, static files, traversal, methods, reports,
// base rewrite, start-up failures and durability across a kill.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "ContentFixture.h"
#include "services/content/BaseAddress.h"
#include "services/content/ReportStore.h"

namespace fs = std::filesystem;
using namespace contenttest;
using services::kBaseToken;
using services::SubstituteBase;

namespace {

// The rows share one running service, but each goes over its own connection, so a bad reply to one
// cannot shift the next.
TEST(ContentEndpoints, RequestTable) {
  const fs::path dir = MakeSmallFolder();
  fs::create_symlink("logo.png", dir / "media/alias.png");  // a link that stays inside the mount
  // A relative link target resolves from the link's own folder, so media/qq means media/q: a file
  // below it is served, the directory itself is not.
  fs::create_symlink("q", dir / "media/qq");
  // Opening a FIFO for reading normally blocks until a writer appears; a service stuck there would
  // leave RawRequest with status 0 at its deadline.
  ASSERT_EQ(::mkfifo((dir / "media/pipe.png").c_str(), 0600), 0);
  Served s(OptionsFor(dir));
  const std::string logo = ReadFile(dir / "media/logo.png");
  const std::string list = SubstituteBase(ReadFile(dir / "campaigns.json"), "http://127.0.0.1");
  struct Row {
    std::string request;
    int status;
    std::string type;                // prefix of Content-Type; "" = any
    std::optional<std::string> body;  // exact body
  };
  auto get = [](const std::string& t, const std::string& extra = "") { return Get(t, extra); };
  auto method = [](const std::string& m, const std::string& t) {
    return m + " " + t + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
  };
  // The ranges follow the 3008-byte logo: bytes=10-19 is inclusive, hence substr(10, 10); bytes=-5
  // starts at 3003; 99999 lies past the end and gives 416; two ranges in one header get the whole
  // file. A gameId that is missing, empty or not a number is 400, while a well-formed unknown one
  // is 404, even with twenty digits, more than 64 bits can hold. A query ending in .png or .jpg
  // does not affect the type.
  const std::vector<Row> rows = {
      {get("/api/v1/campaigns?gameId=5"), 200, "application/json; charset=utf-8", list},
      {get("/api/v1/campaigns?other=1&gameId=5"), 200, "application/json", list},
      {get("/api/v1/campaigns"), 400, "text/plain; charset=utf-8", "ERROR gameId required"},
      {get("/api/v1/campaigns?gameId="), 400, "text/plain", "ERROR gameId required"},
      {get("/api/v1/campaigns?gameId=5x"), 400, "text/plain", "ERROR gameId required"},
      {get("/api/v1/campaigns?gameId=6"), 404, "text/plain", "ERROR unknown game"},
      {get("/api/v1/campaigns?gameId=99999999999999999999"), 404, "text/plain", "ERROR unknown game"},
      {get("/media/logo.png"), 200, "image/png", logo},
      {get("/media/logo.png?f=.jpg"), 200, "image/png", logo},
      {get("/media/alias.png"), 200, "image/png", logo},
      {get("/media/qq/photo"), 200, "application/octet-stream", ReadFile(dir / "media/q/photo")},
      {get("/media/q/photo?f=.png"), 200, "application/octet-stream", ReadFile(dir / "media/q/photo")},
      {get("/media/voices/en/voices"), 200, "application/zip", ReadFile(dir / "media/voices/en/voices")},
      {get("/termsandConditions/en.txt"), 200, "text/plain; charset=utf-8", "Terms\nline two"},
      {get("/privacypolicy/en.txt"), 200, "text/plain; charset=utf-8", "Privacy"},
      {get("/media/logo.png", "Range: bytes=10-19\r\n"), 206, "image/png", logo.substr(10, 10)},
      {get("/media/logo.png", "Range: bytes=-5\r\n"), 206, "image/png", logo.substr(logo.size() - 5)},
      {get("/media/logo.png", "Range: bytes=0-1,5-6\r\n"), 200, "image/png", logo},
      {get("/media/logo.png", "Range: bytes=99999-\r\n"), 416, "text/plain", "ERROR range not satisfiable"},
      // Traversal and hidden or non-file targets.
      {get("/media/../campaigns.json"), 404, "text/plain", "ERROR not found"},
      {get("/media/%2e%2e/campaigns.json"), 404, "text/plain", "ERROR not found"},
      {get("/media/%2E%2E/secret.txt"), 404, "text/plain", "ERROR not found"},
      {get("/media/q/%2e%2e/%2e%2e/secret.txt"), 404, "text/plain", "ERROR not found"},
      {get("/media/%2fetc/passwd"), 404, "text/plain", "ERROR not found"},
      {get("/media/loop/secret.txt"), 404, "text/plain", "ERROR not found"},
      {get("/media/out.txt"), 404, "text/plain", "ERROR not found"},
      {get("/media/.hidden.png"), 404, "text/plain", "ERROR not found"},
      {get("/media/q%5cphoto"), 404, "text/plain", "ERROR not found"},
      {get("/media/logo.png%00"), 404, "text/plain", "ERROR not found"},
      {get("/media//logo.png"), 404, "text/plain", "ERROR not found"},
      {get("/media/q"), 404, "text/plain", "ERROR not found"},
      {get("/media/pipe.png"), 404, "text/plain", "ERROR not found"},  // answered, not stuck opening it
      {get("/media/qq"), 404, "text/plain", "ERROR not found"},
      {get("/media/"), 404, "text/plain", "ERROR not found"},
      {get("/campaigns.json"), 404, "text/plain", "ERROR not found"},
      {get("/secret.txt"), 404, "text/plain", "ERROR not found"},
      {get("/MEDIA/logo.png"), 404, "text/plain", "ERROR not found"},
      {get("//api/v1/campaigns?gameId=5"), 404, "text/plain", "ERROR not found"},
      {get("/_admin/counts"), 404, "text/plain", "ERROR not found"},
      // Methods.
      {method("POST", "/api/v1/campaigns?gameId=5"), 405, "text/plain", "ERROR method not allowed"},
      {method("GET", "/api/v1/session_result"), 405, "text/plain", "ERROR method not allowed"},
      {method("DELETE", "/media/logo.png"), 405, "text/plain", "ERROR method not allowed"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.request.substr(0, row.request.find('\r')));
    const RawReply r = RawRequest(s.port, row.request);
    ASSERT_TRUE(r.connected);
    EXPECT_EQ(r.status, row.status);
    if (!row.type.empty()) {
      EXPECT_EQ(r.Header("Content-Type").rfind(row.type, 0), 0u) << r.Header("Content-Type");
    }
    if (row.body) {
      EXPECT_EQ(r.body, *row.body);
    }
    // contentLength is -1 without the header, so this also fails for a reply that omits it, errors
    // included.
    EXPECT_EQ(r.contentLength, static_cast<long long>(r.body.size()));
    EXPECT_EQ(r.Header("Transfer-Encoding"), "");
  }
  EXPECT_EQ(RawRequest(s.port, method("POST", "/api/v1/campaigns?gameId=5")).Header("Allow"), "GET, HEAD");
  EXPECT_EQ(RawRequest(s.port, method("PUT", "/api/v1/session_result")).Header("Allow"), "POST");
  EXPECT_EQ(RawRequest(s.port, get("/media/logo.png", "Range: bytes=10-19\r\n")).Header("Content-Range"),
            "bytes 10-19/" + std::to_string(logo.size()));
  EXPECT_EQ(RawRequest(s.port, get("/api/v1/campaigns?gameId=5")).Header("Cache-Control"), "no-store");

  // HEAD announces the 3008 bytes a GET would send but carries none, so it cannot go through the
  // loop's length check.
  const RawReply head = RawRequest(s.port, "HEAD /media/logo.png HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.contentLength, static_cast<long long>(logo.size()));
  EXPECT_TRUE(head.body.empty());
  fs::remove_all(dir);
}

TEST(ContentEndpoints, ListIsReadAtEveryRequestAndUnreadableListIs500) {
  const fs::path dir = MakeSmallFolder();
  Served s(OptionsFor(dir));
  const std::string target = "/api/v1/campaigns?gameId=5";
  const std::string first = RawRequest(s.port, Get(target)).body;
  EXPECT_EQ(first, RawRequest(s.port, Get(target)).body);
  // ReadFile finishes before WriteFile truncates the same file. One trailing space keeps the JSON
  // valid, and seeing it in the reply shows that the text is passed on rather than parsed and
  // written out again.
  WriteFile(dir / "campaigns.json", ReadFile(dir / "campaigns.json") + " ");
  const std::string edited = RawRequest(s.port, Get(target)).body;
  EXPECT_NE(first, edited);
  EXPECT_EQ(edited, first + " ");
  fs::remove(dir / "campaigns.json");
  const RawReply gone = RawRequest(s.port, Get(target));
  EXPECT_EQ(gone.status, 500);
  EXPECT_EQ(gone.body, "ERROR campaign list unavailable");
  fs::remove_all(dir);
}

// Files served once are served again from memory or a kept descriptor; every kind of change on disk must
// still show at the next request, both for files changed long after they were written (the cached case) and
// for one rewritten at once, within the file system's timestamp granularity.
TEST(ContentEndpoints, ChangedFilesAreServedFreshAndRemovedOnesAre404) {
  const fs::path dir = MakeSmallFolder();
  std::string large(100 * 1024, 'x');  // past the in-memory size: kept open instead
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>('a' + i % 26);
  struct Case {
    std::string name;
    std::string before;
    // Runs twice, on the fresh and on the settled copy, so it may touch nothing but the path it is
    // given.
    std::function<void(const fs::path&)> change;
    int status;
    std::string after;  // the body expected once changed
  };
  // The inner lambda keeps its own copy of the bytes, since it runs long after the call that made
  // it. The file is not cut, so the new text must be as long as the old: AAAA1111 and BBBB2222 are
  // both 8 bytes. The stream closes on return, before the next request.
  auto rewriteInPlace = [](const std::string& bytes) {
    return [bytes](const fs::path& p) {
      std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);  // same inode, no truncation
      f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    };
  };
  // Three bytes change at offset 5000 and the size stays 102400, so the length cannot give the
  // edit away.
  const std::string largeEdited = std::string(large).replace(5000, 3, "ZZZ");
  // The cases defeat different shortcuts for telling whether a file changed: size alone, size with
  // mtime, or a descriptor that outlives a rename or removal. "first" and "other" have five bytes
  // each, and the old mtime is put back after the write has closed. The text for renamed-over is
  // written beside the target, so the rename moves the name to a new inode in one step.
  const std::vector<Case> cases = {
      {"same-size.png", "AAAA1111", rewriteInPlace("BBBB2222"), 200, "BBBB2222"},
      {"grown.png", "short", [](const fs::path& p) { WriteFile(p, "much longer now"); }, 200, "much longer now"},
      {"shrunk.png", "a longer text", [](const fs::path& p) { WriteFile(p, "tiny"); }, 200, "tiny"},
      {"old-mtime.png", "first", [rewriteInPlace](const fs::path& p) {
         const auto t = fs::last_write_time(p);
         rewriteInPlace("other")(p);
         fs::last_write_time(p, t);  // same size and mtime: only ctime tells
       }, 200, "other"},
      {"renamed-over.png", "one", [](const fs::path& p) {
         WriteFile(p.string() + ".new", "two");
         fs::rename(p.string() + ".new", p);
       }, 200, "two"},
      {"removed.png", "here", [](const fs::path& p) { fs::remove(p); }, 404, "ERROR not found"},
      {"now-a-link-out.png", "inside", [&](const fs::path& p) {
         fs::remove(p);
         fs::create_symlink(dir / "secret.txt", p);
       }, 404, "ERROR not found"},
      {"now-a-dir.png", "file", [](const fs::path& p) {
         fs::remove(p);
         fs::create_directory(p);
       }, 404, "ERROR not found"},
      {"large.png", large, rewriteInPlace(largeEdited), 200, largeEdited},
      {"large-removed.png", large, [](const fs::path& p) { fs::remove(p); }, 404, "ERROR not found"},
  };
  for (const auto& c : cases) WriteFile(dir / "media/settled" / c.name, c.before);
  Served s(OptionsFor(dir));
  auto get = [&](const std::string& where, const std::string& name, const std::string& extra = "") {
    return RawRequest(s.port, Get("/media/" + where + "/" + name, extra));
  };
  // Fresh files, changed right after being served.
  for (const auto& c : cases) WriteFile(dir / "media/fresh" / c.name, c.before);
  for (const auto& c : cases) {
    SCOPED_TRACE("fresh " + c.name);
    EXPECT_EQ(get("fresh", c.name).body, c.before);
    c.change(dir / "media/fresh" / c.name);
    const RawReply r = get("fresh", c.name);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.body, c.after);
  }
  // Settled files: their last change is old enough by now for them to be kept between requests.
  std::this_thread::sleep_for(std::chrono::milliseconds(2200));
  for (const auto& c : cases) {
    SCOPED_TRACE("settled " + c.name);
    // The first request can fill what the service keeps; the second shows that the kept copy gives
    // the same bytes.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(get("settled", c.name).body, c.before);
    // Positions 1 to 3 of AAAA1111 are AAA. The three-byte "one" has just positions 1 and 2 left,
    // so the range is cut to "ne", as substr does.
    EXPECT_EQ(get("settled", c.name, "Range: bytes=1-3\r\n").body, c.before.substr(1, 3));
    c.change(dir / "media/settled" / c.name);
    const RawReply r = get("settled", c.name);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.body, c.after);
    EXPECT_EQ(r.contentLength, static_cast<long long>(r.body.size()));
    if (c.status == 200) {
      EXPECT_EQ(get("settled", c.name, "Range: bytes=1-3\r\n").body, c.after.substr(1, 3));
    }
  }
  // A mount folder swapped for another one is followed too.
  const RawReply logo = get("settled", "grown.png");
  // The old grown.png lives on, unchanged, under media.old, so checking the kept file alone would
  // find no difference; the path has to be looked up again from the mount down.
  fs::rename(dir / "media", dir / "media.old");
  fs::create_directories(dir / "media/settled");
  WriteFile(dir / "media/settled/grown.png", "swapped folder");
  EXPECT_EQ(get("settled", "grown.png").body, "swapped folder");
  EXPECT_EQ(logo.body, "much longer now");
  fs::remove_all(dir);
}

// Several requests on one kept-alive connection, sent at once, are answered in order, by one loop thread or two.
TEST(ContentEndpoints, PipelinedRequestsOnOneConnectionAreAnsweredInOrder) {
  const fs::path dir = MakeSmallFolder();
  for (const int threads : {1, 2}) {
    SCOPED_TRACE(threads);
    auto o = OptionsFor(dir);
    o.loopThreads = threads;
    Served s(o);
    const std::string keep = "GET /media/q/photo HTTP/1.1\r\nHost: x\r\n\r\n";
    const std::string list = "GET /api/v1/campaigns?gameId=6 HTTP/1.1\r\nHost: x\r\n\r\n";
    const std::string head = "HEAD /privacypolicy/en.txt HTTP/1.1\r\nHost: x\r\n\r\n";
    // Five requests leave in one stream. The first four omit Connection: close, which keeps an
    // HTTP/1.1 connection open, and the last asks for it, so RawRequest ends when the server
    // closes instead of waiting out its deadline.
    const RawReply r = RawRequest(s.port, keep + list + head + keep + Get("/privacypolicy/en.txt"));
    const std::string photo = ReadFile(dir / "media/q/photo");
    ASSERT_EQ(r.status, 200);
    // RawReply splits the first reply; the later ones follow in its body.
    const std::string rest = r.body;
    EXPECT_EQ(rest.substr(0, photo.size()), photo);
    size_t at = photo.size();
    // The replies after the first, in request order. The HEAD entry has an empty body, so the next
    // status line must come straight after its blank line.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"HTTP/1.1 404 Not Found", "ERROR unknown game"},
        {"HTTP/1.1 200 OK", ""},
        {"HTTP/1.1 200 OK", photo},
        {"HTTP/1.1 200 OK", "Privacy"},
    };
    for (const auto& [line, body] : expected) {
      SCOPED_TRACE(line + " " + body);
      // A mismatch ends the test here, because at would no longer point at the start of a reply.
      ASSERT_EQ(rest.compare(at, line.size(), line), 0) << rest.substr(at, 40);
      const size_t end = rest.find("\r\n\r\n", at);
      ASSERT_NE(end, std::string::npos);
      at = end + 4;
      EXPECT_EQ(rest.substr(at, body.size()), body);
      at += body.size();
    }
    EXPECT_EQ(at, rest.size());
  }
  fs::remove_all(dir);
}

TEST(ContentEndpoints, BrokenListIsServedAsIsWithOneWarningPerChange) {
  const fs::path dir = MakeSmallFolder();
  WriteFile(dir / "campaigns.json", "{\"campaigns\": [");
  auto o = OptionsFor(dir);
  // The log callback may run on a service thread while the test counts, hence the lock. Both m and
  // lines are declared before s, so they outlive the service that writes to them.
  std::mutex m;
  std::vector<std::string> lines;
  o.log = [&](const std::string& line) {
    std::lock_guard lock(m);
    lines.push_back(line);
  };
  Served s(o);
  auto warnings = [&] {
    std::lock_guard lock(m);
    return std::count_if(lines.begin(), lines.end(),
                         [](const std::string& l) { return l.find("content warning") != std::string::npos; });
  };
  const std::string target = "/api/v1/campaigns?gameId=5";
  EXPECT_EQ(RawRequest(s.port, Get(target)).body, "{\"campaigns\": [");
  RawRequest(s.port, Get(target));
  EXPECT_EQ(warnings(), 1);
  // One more space leaves the list just as broken but changes its content, so a second warning is
  // due, while the repeated request above added none.
  WriteFile(dir / "campaigns.json", "{\"campaigns\": [ ");
  RawRequest(s.port, Get(target));
  EXPECT_EQ(warnings(), 2);
  fs::remove_all(dir);
}

TEST(ContentEndpoints, BaseRewriteFollowsHostOrPublicUrl) {
  const fs::path dir = MakeSmallFolder();
  const std::string file = ReadFile(dir / "campaigns.json");
  Served s(OptionsFor(dir));
  auto listWithHost = [&](const std::string& host) {
    return RawRequest(s.port, "GET /api/v1/campaigns?gameId=5 HTTP/1.1\r\nHost: " + host +
                                  "\r\nConnection: close\r\n\r\n")
        .body;
  };
  // Undoes the substitution, so comparing the result with the file shows that nothing but the base
  // token was changed.
  auto unbase = [](std::string text, const std::string& base) {
    for (size_t p; (p = text.find(base)) != std::string::npos;) text.replace(p, base.size(), kBaseToken);
    return text;
  };
  const std::string listen = "http://127.0.0.1:" + std::to_string(s.port);
  // Valid hosts are echoed with their port, or without one if none was given. The last four fall
  // back to the listening address: a quote would end the JSON string, a slash would add a path,
  // and 0 and 65536 lie just outside the port range 1 to 65535.
  const struct {
    std::string host, base;
  } cases[] = {
      {"example.test:9000", "http://example.test:9000"},
      {"10.0.0.7", "http://10.0.0.7"},
      {"[::1]:8080", "http://[::1]:8080"},
      {"bad\"host", listen},
      {"a/b:80", listen},
      {"host:0", listen},
      {"host:65536", listen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    const std::string body = listWithHost(c.host);
    EXPECT_NE(body.find("\"" + c.base + "/media/logo.png\""), std::string::npos) << body;
    EXPECT_EQ(unbase(body, c.base), file);
  }
  // Two names for the same machine: a list built for one Host must not be handed to the other.
  EXPECT_NE(listWithHost("localhost:1"), listWithHost("127.0.0.1:1"));

  auto o = OptionsFor(dir);
  // A set publicUrl wins over Host, which Get still sends as 127.0.0.1.
  o.publicUrl = "http://cdn.test:81";
  Served pub(o);
  const std::string body = RawRequest(pub.port, Get("/api/v1/campaigns?gameId=5")).body;
  EXPECT_EQ(unbase(body, "http://cdn.test:81"), file);
  EXPECT_EQ(body.find("127.0.0.1"), std::string::npos);
  fs::remove_all(dir);
}

// An empty type leaves the header out altogether, which the 415 row without one needs.
std::string Post(const std::string& type, const std::string& body) {
  std::string r = "POST /api/v1/session_result HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  if (!type.empty()) r += "Content-Type: " + type + "\r\n";
  return r + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST(ContentReports, PostTableStoresOnlyValidBodies) {
  const fs::path dir = MakeSmallFolder();
  Served s(OptionsFor(dir));
  // An object holding 62 arrays holding an object: 64 levels, the deepest accepted.
  const std::string deep64 = "{\"a\":" + std::string(62, '[') + "{}" + std::string(62, ']') + "}";
  // One array more: 1 object + 63 arrays + 1 object = 65 levels, the first depth refused.
  const std::string deep65 = "{\"a\":" + std::string(63, '[') + "{}" + std::string(63, ']') + "}";
  const std::string arabic = "{\n  \"reportLanguage\": \"ar\",\n  \"campaign\": \"\xd8\xb9\xd9\x84\xd9\x88\xd9\x85\"\n}";
  std::string big = "{\"pad\":\"" + std::string(1024 * 1024, 'x') + "\"}";
  // The Content-Type is matched without regard to case or parameters. Bodies that are not JSON at
  // all, such as two values in a row, a trailing comma or a lone 0xff byte that is not UTF-8, get
  // another message than valid JSON of the wrong kind, such as an array.
  const struct {
    std::string type, body;
    int status;
    std::string reply;
    bool stored;
  } rows[] = {
      {"application/json", "{\"a\":1}", 200, "SUCCESS", true},
      {"Application/JSON; charset=utf-8", arabic, 200, "SUCCESS", true},
      {"application/json", deep64, 200, "SUCCESS", true},
      {"text/plain", "{}", 415, "ERROR Content-Type must be application/json", false},
      {"", "{}", 415, "ERROR Content-Type must be application/json", false},
      {"application/json", "", 400, "ERROR empty body", false},
      {"application/json", "{", 400, "ERROR body is not valid JSON", false},
      {"application/json", "{\"a\":1} {\"b\":2}", 400, "ERROR body is not valid JSON", false},
      {"application/json", "{\"a\":\"\xff\"}", 400, "ERROR body is not valid JSON", false},
      {"application/json", "{\"a\":1,}", 400, "ERROR body is not valid JSON", false},
      {"application/json", deep65, 400, "ERROR body is not valid JSON", false},
      {"application/json", "[1,2]", 400, "ERROR body is not a JSON object", false},
      {"application/json", "\"text\"", 400, "ERROR body is not a JSON object", false},
      {"application/json", big, 413, "ERROR body too large", false},
  };
  std::vector<std::string> expected;
  for (size_t i = 0; i < std::size(rows); ++i) {
    const auto& row = rows[i];
    SCOPED_TRACE(i);
    const RawReply r = RawRequest(s.port, Post(row.type, row.body));
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.body, row.reply);
    EXPECT_EQ(r.Header("Content-Type"), "text/plain; charset=utf-8");
    if (row.stored) expected.push_back(row.body);
    const auto reports = s.service->Reports();
    // Counting after each row ties a report stored by mistake to the row that caused it.
    ASSERT_EQ(reports.size(), expected.size());
  }
  // A chunked body is counted while it is read.
  std::string chunked =
      "POST /api/v1/session_result HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Type: application/json\r\n"
      "Transfer-Encoding: chunked\r\n\r\n";
  // A chunk is 0x10000 = 65536 bytes; 16 would make exactly 1 MiB and 17 make 1114112. With no
  // Content-Length the size cannot be known from the headers, and as spaces alone are not JSON, a
  // body let through would get 400 rather than 413.
  for (int i = 0; i < 17; ++i) chunked += "10000\r\n" + std::string(0x10000, ' ') + "\r\n";
  chunked += "0\r\n\r\n";
  EXPECT_EQ(RawRequest(s.port, chunked).status, 413);

  const auto reports = s.service->Reports();
  ASSERT_EQ(reports.size(), expected.size());
  // "yyyy-mm-ddThh:mm:ss.mmmZ": digits where the pattern has 'd', the rest literal.
  const auto isStamp = [](const std::string& t) {
    const std::string pattern = "dddd-dd-ddTdd:dd:dd.dddZ";
    if (t.size() != pattern.size()) return false;
    for (size_t k = 0; k < t.size(); ++k) {
      // A 'd' position needs a digit and the others need the same character, so the shape is
      // checked, not whether the date exists.
      if (pattern[k] == 'd' ? (t[k] < '0' || t[k] > '9') : t[k] != pattern[k]) return false;
    }
    return true;
  };
  for (size_t i = 0; i < reports.size(); ++i) {
    EXPECT_EQ(reports[i].body, expected[i]);
    EXPECT_EQ(reports[i].id, static_cast<int64_t>(i + 1));
    EXPECT_TRUE(isStamp(reports[i].receivedAt)) << reports[i].receivedAt;
  }
  fs::remove_all(dir);
}

TEST(ContentStartup, FailuresAreReported) {
  const fs::path dir = MakeSmallFolder();
  const fs::path empty = MakeTempDir("empty");
  // Start must throw a std::runtime_error whose text holds the fragment; another exception type
  // escapes to the test framework and fails the test. Taking the options by value lets the caller
  // go on changing its own copy.
  auto fails = [](services::ContentOptions o, const std::string& fragment) {
    services::ContentService svc(o);
    try {
      svc.Start();
      ADD_FAILURE() << "started";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos) << e.what();
    }
  };
  fails(OptionsFor(empty), "campaigns.json");
  // taken stays up while the next service is told to use its port, so listening there must fail.
  Served taken(OptionsFor(dir));
  auto o = OptionsFor(dir);
  o.port = taken.port;
  fails(o, "cannot listen");
  o = OptionsFor(dir);
  o.hooks = true;
  o.bind = "0.0.0.0";
  fails(o, "loopback");
  o = OptionsFor(dir);
  o.publicUrl = "http://host/path";
  fails(o, "public-url");

  const fs::path newer = empty / "newer.db";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(newer.c_str(), &db), SQLITE_OK);
  // Marks an otherwise empty database with user_version 2, which the service must refuse. It is
  // closed before the service touches it.
  sqlite3_exec(db, "PRAGMA user_version = 2", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  o = OptionsFor(dir);
  o.reportsPath = newer.string();
  fails(o, "user_version 2");
  o.reportsPath = (empty / "no" / "such" / "dir.db").string();
  fails(o, "cannot open report store");
  fs::remove_all(dir);
  fs::remove_all(empty);
}

TEST(ContentStartup, StopsRightAfterStartAndStartsAgain) {
  const fs::path dir = MakeSmallFolder();
  // Stop comes at once after Start, with no request between them; twenty rounds give a start-up
  // race more chances to show.
  for (int i = 0; i < 20; ++i) {
    services::ContentService svc(OptionsFor(dir));
    svc.Start();
    svc.Stop();
  }
  services::ContentService svc(OptionsFor(dir));
  svc.Start();
  svc.Stop();
  // Port 0 is asked for again, so the second Start may bind another port and its return value is
  // the one to use.
  const int port = svc.Start();
  EXPECT_EQ(RawRequest(port, Get("/media/logo.png")).status, 200);
  svc.Stop();
  fs::remove_all(dir);
}

TEST(ContentReports, AcknowledgedReportSurvivesKill) {
  const fs::path dir = MakeSmallFolder();
  const fs::path db = dir / "reports.db";
  int ports[2];
  ASSERT_EQ(::pipe(ports), 0);
  // The service runs in a child process so that SIGKILL can end it with no destructor or Stop to
  // flush data, while the test lives on.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto o = OptionsFor(dir);
    o.reportsPath = db.string();
    services::ContentService svc(o);
    // The port goes into the pipe after Start has returned, so the parent's read waits until the
    // service is up.
    const int port = svc.Start();
    (void)!::write(ports[1], &port, sizeof port);
    // The child must not leave this branch, or it would go on running the test as a second copy.
    for (;;) ::pause();
  }
  int port = 0;
  ASSERT_EQ(::read(ports[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));
  const std::string body = "{\n  \"campaign\": \"Glimmerkin Quest\",\n  \"users\": []\n}";
  const RawReply r = RawRequest(port, Post("application/json", body));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // SUCCESS was received before the kill, so the report must be on disk already. The child has
  // been waited for, so its process no longer has the store open.
  ASSERT_EQ(r.body, "SUCCESS");
  services::ReportStore store;
  store.Open(db.string());
  const auto rows = store.List();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].body, body);
  store.Close();
  ::close(ports[0]);
  ::close(ports[1]);
  fs::remove_all(dir);
}

}  // namespace
