// A small HTTP/1.1 server on 127.0.0.1 for the web-fetch tests: answers GET
// requests from a table of paths, one thread per connection. A route can
// answer slowly or never (it holds the connection until the server stops).
// Unknown paths answer 404.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// The constructor binds, listens and starts the accept thread. Set and Requests can be called from
// the test thread while workers run, because m_ guards everything they share. Stop can be called
// more than once, and the destructor calls it.
class LoopbackHttpServer {
 public:
  // One canned answer; a default Route is an empty 200.
  struct Route {
    int status = 200;
    std::string body;
    std::string location;  // sent as Location (for redirects)
    int delay_ms = 0;      // before the answer
    bool never_answer = false;
  };

  LoopbackHttpServer() {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) throw std::runtime_error("loopback server: no socket");
    const int one = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname then reads back.
    addr.sin_port = 0;
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_fd_, 16) != 0)
      throw std::runtime_error("loopback server: cannot listen");
    socklen_t len = sizeof addr;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // The thread starts only after port_ is known, so port() and Base() are valid as soon as the
    // constructor returns.
    acceptor_ = std::thread([this] { AcceptLoop(); });
  }
  ~LoopbackHttpServer() { Stop(); }
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  int port() const { return port_; }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Replaces any route already set for the same path.
  void Set(const std::string& path, Route r) {
    std::lock_guard<std::mutex> lock(m_);
    routes_[path] = std::move(r);
  }
  void Set(const std::string& path, const std::string& body) {
    Route r;
    r.body = body;
    Set(path, r);
  }
  // Returns a copy, so the caller can iterate while workers keep appending.
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> lock(m_);
    return requests_;
  }

  void Stop() {
    {
      // Setting stopping_ under the lock makes a second call return at once; the notify wakes
      // workers held by never_answer or a delay.
      std::lock_guard<std::mutex> lock(m_);
      if (stopping_) return;
      stopping_ = true;
    }
    cv_.notify_all();
    ::shutdown(listen_fd_, SHUT_RDWR);
    // Shutting down the listener wakes poll, so the acceptor sees stopping_ within its 50 ms tick.
    // It is joined before the swap, so no new worker can be added afterwards; the workers are
    // joined outside the lock because Serve needs m_ to finish.
    acceptor_.join();
    ::close(listen_fd_);
    std::vector<std::thread> workers;
    {
      std::lock_guard<std::mutex> lock(m_);
      workers.swap(workers_);
    }
    for (auto& t : workers) t.join();
  }

 private:
  void AcceptLoop() {
    for (;;) {
      pollfd p{listen_fd_, POLLIN, 0};
      // The 50 ms timeout lets the loop check stopping_ even when no client connects; a poll error
      // ends the loop.
      if (::poll(&p, 1, 50) < 0) return;
      {
        std::lock_guard<std::mutex> lock(m_);
        if (stopping_) return;
      }
      if (!(p.revents & POLLIN)) continue;
      const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::lock_guard<std::mutex> lock(m_);
      // Each connection gets its own thread, kept in workers_ for Stop to join.
      workers_.emplace_back([this, fd] { Serve(fd); });
    }
  }

  void Serve(int fd) {
    std::string head;
    char buf[1024];
    // Reads until the blank line that ends the headers, up to about 16 KiB, and gives up after 2 s
    // of silence or when the peer closes; any body is ignored.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 16384) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 2000) <= 0) break;
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      head.append(buf, size_t(n));
    }
    // The path is the text between the first two spaces, e.g. "GET /a.txt HTTP/1.1" gives
    // "/a.txt". A malformed head gives an empty path, which is still recorded and gets the 404.
    const size_t sp1 = head.find(' '), sp2 = head.find(' ', sp1 + 1);
    const std::string path =
        sp1 == std::string::npos || sp2 == std::string::npos ? std::string() : head.substr(sp1 + 1, sp2 - sp1 - 1);
    Route r;
    r.status = 404;
    r.body = "not found";
    {
      std::unique_lock<std::mutex> lock(m_);
      requests_.push_back(path);
      auto it = routes_.find(path);
      if (it != routes_.end()) r = it->second;
      // Waiting releases m_, so other connections and Set keep working. A never_answer route waits
      // until Stop; a delay ends early on Stop and then still answers.
      if (r.never_answer) {
        cv_.wait(lock, [this] { return stopping_; });
      } else if (r.delay_ms > 0) {
        cv_.wait_for(lock, std::chrono::milliseconds(r.delay_ms), [this] { return stopping_; });
      }
      if (stopping_ && r.never_answer) {
        ::close(fd);
        return;
      }
    }
    // The reason text is always "X"; Content-Length and Connection: close let the client know
    // where the answer ends.
    std::string out = "HTTP/1.1 " + std::to_string(r.status) +
                      " X\r\nContent-Type: text/plain\r\n"
                      "Content-Length: " +
                      std::to_string(r.body.size()) + "\r\nConnection: close\r\n";
    if (!r.location.empty()) out += "Location: " + r.location + "\r\n";
    out += "\r\n";
    out += r.body;
    size_t sent = 0;
    while (sent < out.size()) {
      // MSG_NOSIGNAL stops a closed peer from raising SIGPIPE; the loop handles partial sends.
      const ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;  // the client stopped reading
      sent += size_t(n);
    }
    ::close(fd);
  }

  int listen_fd_ = -1;
  int port_ = 0;
  std::thread acceptor_;
  // m_ guards stopping_, routes_, requests_ and workers_; cv_ is waited on for stopping_.
  std::mutex m_;
  std::condition_variable cv_;
  bool stopping_ = false;
  std::map<std::string, Route> routes_;
  std::vector<std::string> requests_;
  std::vector<std::thread> workers_;
};
