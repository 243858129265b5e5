/*
 * Builds a throwaway content folder, runs a content service over it in the test process and talks
 * to that service over raw loopback sockets. A test calls MakeSmallFolder, passes the path through
 * OptionsFor into Served, then sends text from Get to Served's port with RawRequest and checks the
 * RawReply. Served stops the service when it goes out of scope; the folder is left for the test to
 * remove.
 */
#include "ContentFixture.h"

#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

namespace contenttest {

namespace fs = std::filesystem;

fs::path MakeTempDir(const std::string& tag) {
  std::random_device rd;
  const fs::path dir = fs::temp_directory_path() /
                       ("zorvik-content-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
  fs::create_directories(dir);
  return dir;
}

void WriteFile(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  // Truncation reuses an existing file's inode, and the stream flushes when it is destroyed on
  // return, so a request sent next sees the new bytes.
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

fs::path MakeSmallFolder() {
  const fs::path dir = MakeTempDir("small");
  WriteFile(dir / "campaigns.json",
            "{ \"campaigns\": [ { \"id\": 7, \"name\": \"Small\",\n"
            "  \"voicesBundleLink\": \"{{base}}/media/voices/\",\n"
            "  \"translations\": [ { \"language\": \"en\", \"logo\": \"{{base}}/media/logo.png\" } ] } ] }\n");
  std::string png = "\x89PNG\r\n\x1a\n";
  // The cast wraps modulo 256 and the step 7 is odd, so the bytes run through all 256 values; the
  // file is 8 + 3000 = 3008 bytes.
  for (int i = 0; i < 3000; ++i) png += static_cast<char>(i * 7);
  WriteFile(dir / "media/logo.png", png);
  WriteFile(dir / "media/q/photo", "\xff\xd8\xff\xe0 jpeg bytes");
  WriteFile(dir / "media/.hidden.png", "hidden");
  WriteFile(dir / "media/voices/en/voices", "PK\x03\x04 zip");
  WriteFile(dir / "termsandConditions/en.txt", "Terms\nline two");
  WriteFile(dir / "privacypolicy/en.txt", "Privacy");
  WriteFile(dir / "secret.txt", "not served");
  // The link leads back to the folder above the mount, so media/loop/secret.txt names a real file
  // that lies outside it.
  fs::create_directory_symlink(dir, dir / "media/loop");
  fs::create_symlink(dir / "secret.txt", dir / "media/out.txt");
  return dir;
}

services::ContentOptions OptionsFor(const fs::path& folder) {
  services::ContentOptions o;
  o.port = 0;
  o.folder = folder.string();
  o.reportsPath = ":memory:";
  o.accessLog = false;
  return o;
}

Served::Served(services::ContentOptions o) : service(std::make_unique<services::ContentService>(std::move(o))) {
  port = service->Start();
}

Served::~Served() { service->Stop(); }

}  // namespace contenttest

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cctype>

namespace contenttest {

// Names match without regard to case and the first match wins; an absent header and an empty one
// both give an empty string.
std::string RawReply::Header(const std::string& name) const {
  auto lower = [](std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  std::istringstream in(headers);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto colon = line.find(':');
    if (colon == std::string::npos || lower(line.substr(0, colon)) != lower(name)) continue;
    std::string v = line.substr(colon + 1);
    v.erase(0, v.find_first_not_of(' '));
    return v;
  }
  return "";
}

RawReply RawRequest(int port, const std::string& request, int timeoutMs) {
  RawReply r;
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return r;
  }
  r.connected = true;
  size_t sent = 0;
  while (sent < request.size()) {
    // A server that refuses early may close in mid-send: MSG_NOSIGNAL turns the fatal SIGPIPE into
    // an error, and the loop ends so that the refusal can still be read.
    const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  std::string all;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  char buf[8192];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    all.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  const auto end = all.find("\r\n\r\n");
  if (end == std::string::npos) return r;
  const auto firstLine = all.find("\r\n");
  r.statusLine = all.substr(0, firstLine);
  // In "HTTP/1.1 404 Not Found" the code is the three characters from offset 9; without a full
  // header block status stays 0.
  if (r.statusLine.size() > 12) r.status = std::stoi(r.statusLine.substr(9, 3));
  r.headers = all.substr(firstLine + 2, end - firstLine - 2);
  r.body = all.substr(end + 4);
  const std::string cl = r.Header("Content-Length");
  if (!cl.empty()) r.contentLength = std::stoll(cl);
  return r;
}

// extra must be whole header lines ending in CRLF, as the last CRLF here closes the header block.
std::string Get(const std::string& target, const std::string& extra) {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extra + "\r\n";
}

}  // namespace contenttest
