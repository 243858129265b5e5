#pragma once
// Test helper: a one-connection server that reads the client's first line and answers with a
// scripted reply, to feed a client bad server lines.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace linetest {

struct FakeServer {
  int listenFd = -1;
  uint16_t port = 0;
  std::thread thread;
  explicit FakeServer(std::string reply) {
    listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listenFd, 1);
    socklen_t len = sizeof a;
    ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    thread = std::thread([this, reply] {
      int fd = ::accept(listenFd, nullptr, nullptr);
      if (fd < 0) return;
      char buf[4096];
      ::recv(fd, buf, sizeof buf, 0);  // the hello
      ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
      pollfd p{fd, POLLIN, 0};
      ::poll(&p, 1, 2000);  // until the client closes
      ::close(fd);
    });
  }
  ~FakeServer() {
    ::shutdown(listenFd, SHUT_RDWR);
    thread.join();
    ::close(listenFd);
  }
};

}  // namespace linetest
