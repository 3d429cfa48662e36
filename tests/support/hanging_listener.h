// A directory that does not answer: a TCP listener on the loopback, on a port the system
// picks, that accepts every connection and never writes a byte, until it is destroyed. It
// counts the connections, so a test can tell whether a program asked it at all.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace support {

class HangingListener {
public:
    HangingListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(fd_, 64) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
            ::pipe2(stop_, O_CLOEXEC) != 0) {
            close_all();
            return;
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { hold(); });
    }
    ~HangingListener() {
        if (thread_.joinable()) {
            [[maybe_unused]] const ssize_t n = ::write(stop_[1], "x", 1);
            thread_.join();
        }
        close_all();
    }
    HangingListener(const HangingListener&) = delete;
    HangingListener& operator=(const HangingListener&) = delete;

    bool listening() const { return port_ != 0; }
    std::string uri() const { return "ldap://127.0.0.1:" + std::to_string(port_); }
    int connections() const { return connections_.load(); }

private:
    void hold() {
        for (;;) {
            pollfd p[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (::poll(p, 2, -1) < 0) continue;
            if (p[1].revents) return;
            const int peer = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (peer < 0) continue;
            held_.push_back(peer);  // kept open, never answered
            ++connections_;
        }
    }
    void close_all() {
        for (int peer : held_) ::close(peer);
        held_.clear();
        for (int* f : {&fd_, &stop_[0], &stop_[1]})
            if (*f >= 0) ::close(*f), *f = -1;
    }

    int fd_ = -1;
    int stop_[2] = {-1, -1};
    uint16_t port_ = 0;
    std::atomic<int> connections_{0};
    std::vector<int> held_;
    std::thread thread_;
};

}  // namespace support
