#pragma once
// A listening TCP socket on 127.0.0.1 at a port the system picks, for tests that play a network peer.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

// The listening socket, its port in port; a socket that cannot be made fails the test.
inline int ListenOnLoopback(uint16_t& port) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        ADD_FAILURE() << "no listener on 127.0.0.1";
    port = ntohs(address.sin_port);
    return listener;
}
