// tests/net/loopback.h: loopback addresses and free ports for the network tests and benchmarks.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace net_test {

inline sockaddr_in Loopback(int32_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    return address;
}

// The port a socket is bound to.
inline int32_t BoundPort(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// Binds to the port on loopback (0: the kernel's pick); the port bound.
inline int32_t BindLoopback(int fd, int32_t port = 0) {
    const sockaddr_in at = Loopback(port);
    bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof(at));
    return BoundPort(fd);
}

// A port no one listens on right now (the kernel's pick, released again).
inline int32_t FreePort(int type = SOCK_STREAM) {
    const int probe = socket(AF_INET, type, 0);
    const int32_t port = BindLoopback(probe);
    close(probe);
    return port;
}

}  // namespace net_test
