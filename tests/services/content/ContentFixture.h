#pragma once
// A small content folder on disk and an in-process content service over it.

#include <filesystem>
#include <memory>
#include <string>

#include "services/content/ContentService.h"

namespace contenttest {

std::filesystem::path MakeTempDir(const std::string& tag);
void WriteFile(const std::filesystem::path& p, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& p);

// campaigns.json with {{base}} links, media, terms, a hidden file, a symlink out of the mount.
std::filesystem::path MakeSmallFolder();

struct Served {
  explicit Served(services::ContentOptions o);
  ~Served();
  std::unique_ptr<services::ContentService> service;
  int port = 0;
};

services::ContentOptions OptionsFor(const std::filesystem::path& folder);

}  // namespace contenttest

namespace contenttest {

// One request over a fresh connection, bytes exactly as given; reads until the server closes.
struct RawReply {
  bool connected = false;
  int status = 0;
  std::string statusLine;
  std::string headers;  // raw header block
  std::string body;
  long long contentLength = -1;
  std::string Header(const std::string& name) const;
};
RawReply RawRequest(int port, const std::string& request, int timeoutMs = 5000);
std::string Get(const std::string& target, const std::string& extra = "");

}  // namespace contenttest
