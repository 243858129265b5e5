/*
 * Keeps track of one current LAN manager and runs the client start and stop hooks around a stored
 * server address, with no transport underneath. Awake() makes an object current, and its
 * destructor withdraws it only while it still is, so a newer manager is not lost. LocalAddress()
 * asks the network stack which interface faces the voice host.
 */
#include "net/voice/LanMatchManagerBase.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "engine/Log.h"

namespace voicenet {

namespace {
LanMatchManagerBase*& Current() {
  static LanMatchManagerBase* current = nullptr;
  return current;
}
}  // namespace

LanMatchManagerBase::~LanMatchManagerBase() {
  if (Current() == this) Current() = nullptr;
}

LanMatchManagerBase* LanMatchManagerBase::Instance() { return Current(); }
void LanMatchManagerBase::DestroyVoiceInstance() { Current() = nullptr; }
void LanMatchManagerBase::Awake() { Current() = this; }

void LanMatchManagerBase::StartClient(const std::string& address) {
  if (clientRunning_) StopClient();
  serverAddress_ = address;
  clientRunning_ = true;
  OnStartClient();
}

void LanMatchManagerBase::StartHost(const std::string& address) {
  isServer_ = true;
  StartClient(address);
  OnServerAddPlayer();
}

void LanMatchManagerBase::StopClient() {
  if (!clientRunning_) return;
  // The flag drops before the hook, so StopClient() called from OnStopClient() returns at once.
  // The hook can still read the address and the server flag, which are cleared after it.
  clientRunning_ = false;
  OnStopClient();
  isServer_ = false;
  serverAddress_.clear();
}

std::string LanMatchManagerBase::LocalAddress(const std::string& voiceHost) {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error(std::string("local address: cannot make a socket: ") + std::strerror(errno));
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(65530);
  // A host that is not a dotted IPv4 address, such as a name, is not resolved; loopback takes its
  // place.
  if (::inet_pton(AF_INET, voiceHost.c_str(), &to.sin_addr) != 1) to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    // close() may overwrite errno, so it is saved first.
    int e = errno;
    ::close(fd);
    throw std::runtime_error(std::string("local address: ") + std::strerror(e));
  }
  sockaddr_in me{};
  socklen_t len = sizeof me;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&me), &len);
  ::close(fd);
  char buf[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &me.sin_addr, buf, sizeof buf);
  return buf;
}

std::string LanMatchManagerBase::PublicAddress() {
  engine::Log::Info("Unable to find clientPublicIpAddress");
  return "";
}

}  // namespace voicenet
