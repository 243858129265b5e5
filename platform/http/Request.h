#pragma once
// HTTP requests driven from the frame loop's service-pump phase: http:// addresses over our own HTTP/1.1 client,
// https:// (and anything that needs a proxy) over libcurl's multi interface, opened at its first use.
//
//   auto req = http::Request::Get(url);
//   req->Send();
//   co_await req;                      // inside an engine::Routine
//   if (req->result() == http::Result::Success) Use(req->text());
//
// Main thread only. Completion is observed only in http::Pump(), which the frame loop runs in Phase::ServicePump, so a
// routine awaiting a request resumes in the routine phase of that same frame. Connect and stall timeouts are
// always set. Error texts:
//   status >= 400          "HTTP/1.1 <code> <reason>"  (the body is still delivered)
//   connection refused     "Cannot connect to destination host"
//   name lookup failed     "Cannot resolve destination host"
//   connect/stall/total    "Request timeout"
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/AsyncOperation.h"

namespace media {
class Texture2D;
}

namespace http {

namespace detail {
class PlainTransfer;
struct PlainOutcome;
}  // namespace detail

enum class Result { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };

struct Timeouts {
  double connectSeconds = 10.0;
  double stallSeconds = 20.0;  // no byte received for this long ends the request
  double totalSeconds = 0.0;   // 0: no overall limit (large videos take as long as they keep flowing)
};

// Defaults for requests made from now on.
void SetDefaultTimeouts(const Timeouts& t);
Timeouts DefaultTimeouts();

class Request : public engine::AsyncOperation, public std::enable_shared_from_this<Request> {
 public:
  static std::shared_ptr<Request> Get(std::string url);
  static std::shared_ptr<Request> Post(std::string url, std::string body,
                                       std::string contentType = "application/json");
  // A GET whose body is decoded into a texture on completion; a body that is not a picture is an error.
  static std::shared_ptr<Request> GetTexture(std::string url);

  ~Request() override;
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  std::shared_ptr<Request> SetRequestHeader(const std::string& name, const std::string& value);
  std::shared_ptr<Request> SetTimeouts(const Timeouts& t);
  // Starts the transfer and returns the request, so `co_await http::Request::Get(u)->Send();` works.
  std::shared_ptr<Request> Send();
  // Called inside the pump when the request completes (after the flags are set).
  std::function<void(Request&)> onComplete;

  bool IsDone() const override { return done_; }
  float progress() const override;
  Result result() const { return result_; }
  bool isNetworkError() const { return result_ == Result::ConnectionError; }
  bool isHttpError() const { return result_ == Result::ProtocolError; }
  long responseCode() const { return status_; }
  const std::string& error() const { return error_; }

  const std::string& url() const { return url_; }
  const std::string& method() const { return method_; }
  // The body exactly as received (no charset or newline changes).
  const std::string& text() const { return body_; }
  std::span<const std::uint8_t> data() const {
    return {reinterpret_cast<const std::uint8_t*>(body_.data()), body_.size()};
  }
  std::vector<std::uint8_t> bytes() const { return {data().begin(), data().end()}; }
  // Response header by name, case-insensitive; "" when absent.
  std::string GetResponseHeader(const std::string& name) const;
  // Decoded picture of a GetTexture request (null otherwise or on failure).
  std::shared_ptr<media::Texture2D> texture() const { return texture_; }

  // Ends a running request with a connection error "Request aborted"; harmless once done.
  void Abort();
  // Releases the transfer and the body; harmless at any time.
  void Dispose();

  struct Internal;  // transfer state kept by the pump

 private:
  Request(std::string method, std::string url);
  void Start(const std::string& url);
  void StartCurl(const std::string& url);
  void Finish(int curlCode);
  void OnPlainDone(detail::PlainOutcome& out);
  // Ends the request: an empty `transportError` means a whole response arrived and its status decides.
  void Complete(const std::string& transportError);

  std::string method_, url_, requestBody_;
  std::vector<std::string> requestHeaders_;
  Timeouts timeouts_;
  bool wantTexture_ = false;
  bool sent_ = false;
  bool done_ = false;
  Result result_ = Result::InProgress;
  long status_ = 0;
  std::string error_;
  std::string body_;
  std::string statusReason_;
  std::map<std::string, std::string> responseHeaders_;  // lower-case names
  std::shared_ptr<media::Texture2D> texture_;
  std::int64_t expected_ = -1;
  void* easy_ = nullptr;
  void* headerList_ = nullptr;
  std::shared_ptr<detail::PlainTransfer> plain_;
  std::string currentUrl_;  // after redirects
  int redirects_ = 0;

  friend struct Internal;
  friend void Pump();
};

// Drives all transfers and completes finished requests. Installed as a ServicePump frame hook by the first
// Send; tests without a frame loop may call it directly.
void Pump();
// Number of requests in flight.
std::size_t ActiveRequestCount();
// The standard reason phrase of an HTTP status code ("" when unknown).
std::string ReasonPhrase(long code);

}  // namespace http
