/*
 * Turns a Request into a transfer over either the plain socket client or libcurl, and brings both
 * to a common end in Complete(). Start() picks the transport for an address; OnPlainDone() follows
 * redirects itself and may hand over to StartCurl(), while libcurl follows its own and reports
 * through Pump() to Finish(). Active() shares ownership of the requests in flight, so a caller may
 * drop its pointer, and Pump() lets go of them once done_ is set. The libcurl table and the multi
 * handle are process-wide and made on first need, not by an idle Pump().
 */
#include "http/Request.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "engine/Log.h"
#include "engine/SharedLibrary.h"
#include "http/PlainTransfer.h"
#include "http/Url.h"
#include "media/ImageCodec.h"

namespace http {

void InstallPumpHook();  // PumpHook.cpp: ties Pump() to the frame loop

namespace {

// Bodies beyond this are refused rather than held in memory (videos are the largest thing fetched).
constexpr std::size_t kMaxBodyBytes = 512u << 20;

Timeouts& DefaultsRef() {
  static Timeouts t;
  return t;
}

// libcurl is opened at the first request: linked, it and the TLS, LDAP, SSH and Kerberos libraries it needs
// would be mapped into every start.
struct CurlLib {
  // decltype does not evaluate its operand, so the header supplies the exact signatures without
  // the program having to link the library.
  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_multi_init) multi_init = nullptr;
  decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
  decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
  decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
  decltype(&::curl_multi_perform) multi_perform = nullptr;
  decltype(&::curl_multi_info_read) multi_info_read = nullptr;
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  // Variadic, so the compiler cannot convert arguments: each call must pass exactly the type the
  // option reads, hence the 1L literals and the casts to long and curl_off_t.
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_easy_strerror) easy_strerror = nullptr;
  decltype(&::curl_slist_append) slist_append = nullptr;
  decltype(&::curl_slist_free_all) slist_free_all = nullptr;
};

// Null (and why in `error`) when libcurl or one of its functions is missing.
const CurlLib* LoadCurl(std::string& error) {
  static engine::SharedLibrary so("libcurl.so.4");
  static CurlLib lib;
  // Bound once per process: the chain stops at the first function that is missing, and that
  // outcome is kept, so later calls neither retry nor reopen the library.
  static const bool ok = so.Bind(lib.global_init, "curl_global_init") && so.Bind(lib.multi_init, "curl_multi_init") &&
                         so.Bind(lib.multi_cleanup, "curl_multi_cleanup") &&
                         so.Bind(lib.multi_add_handle, "curl_multi_add_handle") &&
                         so.Bind(lib.multi_remove_handle, "curl_multi_remove_handle") &&
                         so.Bind(lib.multi_perform, "curl_multi_perform") &&
                         so.Bind(lib.multi_info_read, "curl_multi_info_read") &&
                         so.Bind(lib.easy_init, "curl_easy_init") && so.Bind(lib.easy_cleanup, "curl_easy_cleanup") &&
                         so.Bind(lib.easy_setopt, "curl_easy_setopt") && so.Bind(lib.easy_getinfo, "curl_easy_getinfo") &&
                         so.Bind(lib.easy_strerror, "curl_easy_strerror") &&
                         so.Bind(lib.slist_append, "curl_slist_append") &&
                         so.Bind(lib.slist_free_all, "curl_slist_free_all");
  if (!ok) error = so.error();
  return ok ? &lib : nullptr;
}

// Only called where a transfer exists, so the library is loaded.
const CurlLib& Curl() {
  std::string unused;
  return *LoadCurl(unused);
}

bool gMultiMade = false;  // so pumping before the first request loads nothing

// Requests in flight, over either transport; they stay alive until they complete.
std::vector<std::shared_ptr<Request>>& Active() {
  static std::vector<std::shared_ptr<Request>> active;
  return active;
}

// The one libcurl multi handle. A failed load still leaves an object, with a null handle and the
// reason in `unavailable`, which StartCurl() turns into the request's error.
struct Multi {
  CURLM* handle = nullptr;
  std::string unavailable;  // why there is no multi handle
  std::vector<std::shared_ptr<Request>>& active = Active();  // made first, so it outlives this
  Multi() {
    gMultiMade = true;
    // LoadCurl()'s statics are complete before this constructor ends, so they are destroyed after
    // this object and the library is still open while ~Multi() calls into it.
    const CurlLib* curl = LoadCurl(unavailable);
    if (!curl) return;
    curl->global_init(CURL_GLOBAL_DEFAULT);
    handle = curl->multi_init();
    if (!handle) unavailable = "curl_multi_init failed";
  }
  ~Multi() {
    // Emptied through a local, so that request destructors run while the shared list is already
    // detached. They must run before multi_cleanup, because Dispose() takes its easy handle out of
    // the multi handle.
    auto leftover = std::move(active);
    leftover.clear();  // each request leaves the multi handle (or closes its socket) as it goes
    if (handle) Curl().multi_cleanup(handle);
    handle = nullptr;
  }
};

Multi& TheMulti() {
  static Multi m;
  return m;
}

std::string Lower(std::string s) {
  // tolower is undefined for negative values, which a plain char above 127 may be; hence the
  // unsigned char.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Strips line ends only at the back, where header lines carry them; spaces and tabs go from both
// ends. A string of blanks becomes "".
std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return s.substr(i);
}

constexpr int kMaxRedirects = 5;

bool IsLoopbackHost(const std::string& h) {
  const std::string l = Lower(h);
  return l == "localhost" || l == "::1" || l.rfind("127.", 0) == 0;
}

// A proxy the environment names is honoured by libcurl; our own client speaks only directly.
bool ProxyNamedFor(const std::string& host) {
  if (IsLoopbackHost(host)) return false;
  // A variable set to an empty string counts as unset. The value is not interpreted here: naming a
  // proxy only moves the request to libcurl, which decides whether and how to use it.
  for (const char* var : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
    if (const char* v = std::getenv(var); v && *v) return true;
  return false;
}

}  // namespace

// The callbacks libcurl runs from inside multi_perform. `user` is the Request set as WRITEDATA and
// HEADERDATA; returning anything but the byte count given makes libcurl fail the transfer.
struct Request::Internal {
  static size_t OnBody(char* ptr, size_t size, size_t n, void* user) {
    auto* r = static_cast<Request*>(user);
    const std::size_t len = size * n;
    // Tested before appending, so body_ never grows past the limit here. Finish() reports the
    // resulting write error as "Response is too large".
    if (r->body_.size() + len > kMaxBodyBytes) return 0;  // aborts the transfer with a write error
    r->body_.append(ptr, len);
    return len;
  }
  static size_t OnHeader(char* ptr, size_t size, size_t n, void* user) {
    auto* r = static_cast<Request*>(user);
    const std::string line(ptr, size * n);
    if (line.rfind("HTTP/", 0) == 0) {
      // A new response (after a redirect or a 100 Continue): forget the previous one's headers.
      r->responseHeaders_.clear();
      // The reason is what follows the second space: in "HTTP/1.1 404 Not Found" the spaces are at
      // 8 and 12, leaving "Not Found". A status line without a reason, as HTTP/2 gives, yields "".
      const auto sp1 = line.find(' ');
      const auto sp2 = sp1 == std::string::npos ? std::string::npos : line.find(' ', sp1 + 1);
      r->statusReason_ = sp2 == std::string::npos ? "" : Trim(line.substr(sp2 + 1));
    } else if (const auto colon = line.find(':'); colon != std::string::npos) {
      // Split at the first colon only, so a value such as an address keeps its own colons. A
      // repeated name overwrites the earlier value, and the blank line that ends the headers has
      // no colon and is skipped.
      r->responseHeaders_[Lower(Trim(line.substr(0, colon)))] = Trim(line.substr(colon + 1));
    }
    return size * n;
  }
};

void SetDefaultTimeouts(const Timeouts& t) { DefaultsRef() = t; }
Timeouts DefaultTimeouts() { return DefaultsRef(); }

// The default timeouts are copied here, so a later SetDefaultTimeouts() does not change a request
// that already exists.
Request::Request(std::string method, std::string url)
    : method_(std::move(method)), url_(std::move(url)), timeouts_(DefaultsRef()) {}

Request::~Request() { Dispose(); }

std::shared_ptr<Request> Request::Get(std::string url) {
  return std::shared_ptr<Request>(new Request("GET", std::move(url)));
}

std::shared_ptr<Request> Request::Post(std::string url, std::string body, std::string contentType) {
  auto r = std::shared_ptr<Request>(new Request("POST", std::move(url)));
  r->requestBody_ = std::move(body);
  if (!contentType.empty()) r->SetRequestHeader("Content-Type", contentType);
  return r;
}

std::shared_ptr<Request> Request::GetTexture(std::string url) {
  auto r = Get(std::move(url));
  r->wantTexture_ = true;
  return r;
}

// A name or value that fails the check is dropped without an error and the chain goes on. Entries
// are kept as "Name: value", the form libcurl takes; Start() relies on the first colon ending the
// name.
std::shared_ptr<Request> Request::SetRequestHeader(const std::string& name, const std::string& value) {
  // A CR or LF would let a value smuggle extra headers into the request.
  auto clean = [](const std::string& s) { return s.find_first_of("\r\n") == std::string::npos; };
  if (clean(name) && clean(value) && !name.empty() && name.find(':') == std::string::npos)
    requestHeaders_.push_back(name + ": " + value);
  return shared_from_this();
}

std::shared_ptr<Request> Request::SetTimeouts(const Timeouts& t) {
  timeouts_ = t;
  return shared_from_this();
}

std::shared_ptr<Request> Request::Send() {
  auto self = shared_from_this();
  // A request runs once: a second Send() returns the same object without starting another
  // transfer.
  if (sent_) return self;
  sent_ = true;
  Start(url_);
  return self;
}

// Entered for the first address and again for each redirect the plain client receives, so the
// transport is chosen anew for each hop.
void Request::Start(const std::string& url) {
  currentUrl_ = url;
  const auto plain = detail::ParsePlainUrl(url);
  if (!plain || ProxyNamedFor(plain->host)) return StartCurl(url);
  std::vector<std::pair<std::string, std::string>> headers;
  for (const auto& h : requestHeaders_) {
    const auto colon = h.find(':');
    headers.emplace_back(h.substr(0, colon), Trim(h.substr(colon + 1)));
  }
  auto self = shared_from_this();
  // After a redirect the request is already listed; a second entry would hold it twice and count
  // it twice.
  if (std::find(Active().begin(), Active().end(), self) == Active().end()) Active().push_back(self);
  // The callback holds a bare `this`. The entry in Active() keeps the request alive meanwhile, and
  // Abort() and Dispose() cancel the transfer before letting go of it.
  plain_ = detail::PlainTransfer::Start(*plain, method_, method_ == "GET" ? std::string() : requestBody_, headers,
                                        timeouts_, kMaxBodyBytes,
                                        [this](detail::PlainOutcome out) { OnPlainDone(out); });
  InstallPumpHook();
}

void Request::OnPlainDone(detail::PlainOutcome& out) {
  auto keep = shared_from_this();
  // Dropped first, so that progress() no longer asks a finished transfer and Start() can put the
  // next hop's transfer in its place.
  plain_.reset();
  status_ = out.status;
  statusReason_ = std::move(out.reason);
  responseHeaders_ = std::move(out.headers);
  body_ = std::move(out.body);
  const bool redirect = out.error.empty() && (status_ == 301 || status_ == 302 || status_ == 303 ||
                                              status_ == 307 || status_ == 308) &&
                        responseHeaders_.count("location") != 0;
  if (redirect) {
    // When no address results, the redirect response itself becomes the outcome: Complete() sees a
    // status below 400 and reports Success.
    const std::string next = ResolveReference(currentUrl_, responseHeaders_["location"]);
    if (!next.empty()) {
      // Five redirects are followed; the sixth ends the request.
      if (++redirects_ > kMaxRedirects) return Complete("Number of redirects hit maximum amount");
      const std::string scheme = Lower(next.substr(0, next.find(':')));
      if (scheme != "http" && scheme != "https") return Complete("Unsupported protocol");
      // As browsers do: a 303, or a 301/302 after a POST, is followed with a GET without the body.
      if (status_ == 303 || ((status_ == 301 || status_ == 302) && method_ == "POST")) {
        // Other cases, such as 307 and 308, keep the method and the body, which is why
        // requestBody_ is not given away when a transfer starts.
        method_ = "GET";
        requestBody_.clear();
      }
      // `from` has a value because this very address was parsed to start the transfer. An https
      // target gives no `to` and so counts as a different host.
      const auto from = detail::ParsePlainUrl(currentUrl_), to = detail::ParsePlainUrl(next);
      if (!to || from->hostHeader != to->hostHeader) {
        // Credentials meant for one host are not handed to another.
        requestHeaders_.erase(std::remove_if(requestHeaders_.begin(), requestHeaders_.end(),
                                             [](const std::string& h) {
                                               return Lower(h.substr(0, h.find(':'))) == "authorization";
                                             }),
                              requestHeaders_.end());
      }
      body_.clear();
      responseHeaders_.clear();
      // Complete() keeps a status of 100 or more on a transport error, so without this reset a
      // failed second hop would still show the first hop's 302.
      status_ = 0;
      return Start(next);
    }
  }
  Complete(out.error);
}

// Sets up one easy handle and adds it to the multi handle. No transfer is driven here; the next
// Pump() does that.
void Request::StartCurl(const std::string& url) {
  auto self = shared_from_this();
  Multi& m = TheMulti();
  CURL* e = m.handle ? Curl().easy_init() : nullptr;
  if (!e) {
    // On a first Send() the request comes back already done, and the caller reads the error from
    // it without onComplete being called.
    done_ = true;
    result_ = Result::ConnectionError;
    error_ = "Cannot start request";
    if (!m.handle) {
      static bool warned = false;  // once: every later request fails the same way
      if (!std::exchange(warned, true)) engine::Log::Warning("HTTP is not available: " + m.unavailable);
      error_ += ": " + m.unavailable;
    }
    // A request redirected from the plain client is still listed at this point; one sent straight
    // here is not, and the erase does nothing.
    Active().erase(std::remove(Active().begin(), Active().end(), self), Active().end());
    if (redirects_ > 0 && onComplete) {  // reached from the pump, after a redirect to https
      auto cb = std::move(onComplete);
      onComplete = nullptr;
      cb(*this);
    }
    return;
  }
  easy_ = e;
  Curl().easy_setopt(e, CURLOPT_URL, url.c_str());
  // Keeps libcurl from using signals for its timeouts, since signal handlers belong to the whole
  // process.
  Curl().easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  Curl().easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  Curl().easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // Local services never go through a proxy the environment may name.
  Curl().easy_setopt(e, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
  Curl().easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  // Hops the plain client already followed count towards the same limit: after two of them libcurl
  // may follow three more.
  Curl().easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(std::max(0, kMaxRedirects - redirects_)));
  Curl().easy_setopt(e, CURLOPT_WRITEFUNCTION, &Internal::OnBody);
  Curl().easy_setopt(e, CURLOPT_WRITEDATA, this);
  Curl().easy_setopt(e, CURLOPT_HEADERFUNCTION, &Internal::OnHeader);
  Curl().easy_setopt(e, CURLOPT_HEADERDATA, this);
  // Lets Pump() find the Request again from the easy handle named in a completion message.
  Curl().easy_setopt(e, CURLOPT_PRIVATE, this);
  // At least 1, because libcurl reads 0 as its own default connect timeout and, for the stall time
  // below, as no check. 0.0004 s rounds to 0 and becomes 1 ms; a stall time of 0.3 s becomes 1 s.
  const long connectMs = std::max(1L, std::lround(timeouts_.connectSeconds * 1000.0));
  const long stallS = std::max(1L, std::lround(timeouts_.stallSeconds));
  Curl().easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
  // Together with the next option: an average below one byte per second for stallS seconds ends
  // the transfer as timed out.
  Curl().easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  Curl().easy_setopt(e, CURLOPT_LOW_SPEED_TIME, stallS);
  if (timeouts_.totalSeconds > 0)
    Curl().easy_setopt(e, CURLOPT_TIMEOUT_MS, std::max(1L, std::lround(timeouts_.totalSeconds * 1000.0)));
  if (method_ == "POST") {
    Curl().easy_setopt(e, CURLOPT_POST, 1L);
    // libcurl keeps this pointer instead of copying, so requestBody_ must stay unchanged until the
    // easy handle is gone. The explicit size lets the body contain zero bytes.
    Curl().easy_setopt(e, CURLOPT_POSTFIELDS, requestBody_.data());
    Curl().easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(requestBody_.size()));
  } else if (method_ != "GET") {
    Curl().easy_setopt(e, CURLOPT_CUSTOMREQUEST, method_.c_str());
  }
  curl_slist* list = nullptr;
  for (const auto& h : requestHeaders_) list = Curl().slist_append(list, h.c_str());
  if (method_ == "POST") list = Curl().slist_append(list, "Expect:");  // no 100-continue round trip
  // libcurl does not copy the list either; Finish() and Dispose() free it only after the easy
  // handle has been cleaned up.
  headerList_ = list;
  if (list) Curl().easy_setopt(e, CURLOPT_HTTPHEADER, list);
  if (Curl().multi_add_handle(m.handle, e) != CURLM_OK) {
    Active().erase(std::remove(Active().begin(), Active().end(), self), Active().end());
    // Releases the handle and the header list and completes the request at once, so onComplete
    // runs before StartCurl() returns.
    Finish(CURLE_FAILED_INIT);
    return;
  }
  if (std::find(m.active.begin(), m.active.end(), self) == m.active.end()) m.active.push_back(self);
  InstallPumpHook();
}

float Request::progress() const {
  if (done_) return 1.0f;
  curl_off_t total = 0;
  std::size_t got = body_.size();
  if (plain_) {
    total = plain_->expected();
    got = plain_->received();
  } else if (easy_) {
    Curl().easy_getinfo(static_cast<CURL*>(easy_), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
  }
  // An unknown length is -1 or 0 and gives 0 until the request is done. With 256 of 1024 bytes
  // received the result is 0.25.
  if (total <= 0) return 0.0f;
  return std::min(1.0f, static_cast<float>(got) / static_cast<float>(total));
}

std::string Request::GetResponseHeader(const std::string& name) const {
  auto it = responseHeaders_.find(Lower(name));
  return it == responseHeaders_.end() ? "" : it->second;
}

// The libcurl path's end, reached from Pump(), Abort() and a failed start. It frees the transfer
// and maps libcurl's code to the error text Complete() takes.
void Request::Finish(int curlCode) {
  CURL* e = static_cast<CURL*>(easy_);
  if (e) {
    // Read before the cleanup destroys the handle. Leaving the multi handle comes next, as an easy
    // handle must be out of it before being cleaned up.
    Curl().easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status_);
    Curl().multi_remove_handle(TheMulti().handle, e);
    Curl().easy_cleanup(e);
    easy_ = nullptr;
  }
  if (headerList_) {
    Curl().slist_free_all(static_cast<curl_slist*>(headerList_));
    headerList_ = nullptr;
  }
  const auto code = static_cast<CURLcode>(curlCode);
  switch (code) {
    case CURLE_OK:
      return Complete("");
    case CURLE_COULDNT_CONNECT:
      return Complete("Cannot connect to destination host");
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return Complete("Cannot resolve destination host");
    case CURLE_OPERATION_TIMEDOUT:
      return Complete("Request timeout");
    // Only OnBody() refuses data, since OnHeader() accepts all it is given, so a write error here
    // means the size limit.
    case CURLE_WRITE_ERROR:
      return Complete("Response is too large");
    // Passed in by Abort(); no callback registered here produces it.
    case CURLE_ABORTED_BY_CALLBACK:
      return Complete("Request aborted");
    default:
      return Complete(Curl().easy_strerror(code));
  }
}

// Sets the result and error first, then done_, then calls onComplete, so the callback and a
// waiting routine both see the final state.
void Request::Complete(const std::string& transportError) {
  if (transportError.empty()) {
    if (status_ >= 400) {
      result_ = Result::ProtocolError;
      // The standard phrase wins over the server's own: 404 gives "HTTP/1.1 404 Not Found"
      // whatever the server wrote. A code without an entry, such as 418, uses the received reason.
      std::string reason = ReasonPhrase(status_);
      if (reason.empty()) reason = statusReason_;
      error_ = "HTTP/1.1 " + std::to_string(status_) + (reason.empty() ? "" : " " + reason);
    } else {
      result_ = Result::Success;
      if (wantTexture_) {
        std::string why;
        // Decoding runs here, inside the completing call, and a failure turns a good HTTP response
        // into DataProcessingError while responseCode() keeps its status.
        texture_ = media::DecodeImage(data(), &why);
        if (!texture_) {
          result_ = Result::DataProcessingError;
          error_ = why;
        }
      }
    }
  } else {
    result_ = Result::ConnectionError;
    // A transfer that breaks after its headers keeps the received status, for example 200 with
    // ConnectionError; anything below 100 is shown as 0.
    status_ = status_ >= 100 ? status_ : 0;
    error_ = transportError;
  }
  done_ = true;
  if (onComplete) {
    // Moved out before the call, so it cannot run twice and may set a new onComplete or release
    // the request without destroying itself while running.
    auto cb = std::move(onComplete);
    onComplete = nullptr;
    cb(*this);
  }
}

void Request::Abort() {
  if (done_ || !sent_) {
    // Aborting before Send() marks the request as failed but does not call onComplete.
    if (!sent_ && !done_) {
      done_ = true;
      result_ = Result::ConnectionError;
      error_ = "Request aborted";
    }
    return;
  }
  // Keeps the object alive to the end: the callback or the erase from Active() may drop the last
  // other reference.
  auto self = shared_from_this();
  if (plain_) {
    plain_->Cancel();
    plain_.reset();
    Complete("Request aborted");
  } else {
    Finish(CURLE_ABORTED_BY_CALLBACK);
  }
  auto& a = Active();
  a.erase(std::remove(a.begin(), a.end(), self), a.end());
}

// Also runs from the destructor, so it must not use shared_from_this(), which throws once the last
// owner is gone. It calls no onComplete and leaves the entry in Active() for the next Pump() to
// remove, as done_ is set.
void Request::Dispose() {
  if (plain_) {
    plain_->Cancel();
    plain_.reset();
    if (!done_) {
      done_ = true;
      result_ = Result::ConnectionError;
      error_ = "Request aborted";
    }
  }
  if (easy_) {
    if (TheMulti().handle) Curl().multi_remove_handle(TheMulti().handle, static_cast<CURL*>(easy_));
    Curl().easy_cleanup(static_cast<CURL*>(easy_));
    easy_ = nullptr;
    if (!done_) {
      done_ = true;
      result_ = Result::ConnectionError;
      error_ = "Request aborted";
    }
  }
  if (headerList_) {
    Curl().slist_free_all(static_cast<curl_slist*>(headerList_));
    headerList_ = nullptr;
  }
  body_.clear();
  // clear() alone keeps the capacity, which may be very large after a video; this asks for the
  // memory back. Spans taken from data() are invalid afterwards.
  body_.shrink_to_fit();
  texture_.reset();
}

void Pump() {
  // Goes first: a redirect to https handled here can add a libcurl transfer, which is then driven
  // in this same call.
  detail::PollPlain();
  auto& active = Active();
  // gMultiMade is tested before TheMulti(), because that call would itself create the handle and
  // load libcurl.
  if (gMultiMade && TheMulti().handle && !active.empty()) {
    Multi& m = TheMulti();
  int running = 0;
  Curl().multi_perform(m.handle, &running);
  int left = 0;
  while (CURLMsg* msg = Curl().multi_info_read(m.handle, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    Request* raw = nullptr;
    Curl().easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
    // Copied now, because the message is no longer valid once Finish() removes the easy handle.
    const CURLcode code = msg->data.result;
    // `raw` is only compared with the listed pointers, never followed, until a match shows the
    // request is still owned.
    auto it = std::find_if(m.active.begin(), m.active.end(), [&](const auto& p) { return p.get() == raw; });
    if (it == m.active.end()) continue;
    std::shared_ptr<Request> keep = *it;
    // Erased before Finish(), whose callback may send new requests and grow this vector, which
    // would invalidate `it`.
    m.active.erase(it);
    keep->Finish(code);
  }
  }
  // Requests disposed of while in flight have already left the multi handle or closed their socket.
  auto spent = std::stable_partition(active.begin(), active.end(), [](const auto& r) { return !r->IsDone(); });
  // Held until the list has been shortened, so destructors that run as the last references go do
  // not meet a vector in the middle of its erase.
  std::vector<std::shared_ptr<Request>> gone(std::make_move_iterator(spent), std::make_move_iterator(active.end()));
  active.erase(spent, active.end());
}

// Includes requests that are already done but not yet removed by the end of Pump().
std::size_t ActiveRequestCount() { return Active().size(); }

std::string ReasonPhrase(long code) {
  switch (code) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    // The empty string makes Complete() fall back to the reason the server sent.
    default: return "";
  }
}

}  // namespace http
