#include "testsupport/ws_echo_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace testsupport {
namespace {

// Reads until `n` bytes came or the peer closed.
std::string ReadN(int fd, size_t n) {
    std::string got;
    char buf[4096];
    while (got.size() < n) {
        const ssize_t r = read(fd, buf, std::min(sizeof(buf), n - got.size()));
        if (r <= 0) break;
        got.append(buf, static_cast<size_t>(r));
    }
    return got;
}

// A hand-made handshake and masked text frame: the peer greets, then echoes.
TEST(WsEchoServer, GreetsAndEchoesOnLoopback) {
    WsEchoServer ws;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(ws.port()));
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    const std::string req = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    ASSERT_EQ(write(fd, req.data(), req.size()), static_cast<ssize_t>(req.size()));
    std::string head;
    while (head.find("\r\n\r\n") == std::string::npos) {
        const std::string c = ReadN(fd, 1);
        ASSERT_EQ(c.size(), 1u);
        head += c;
    }
    EXPECT_EQ(head.rfind("HTTP/1.1 101", 0), 0u) << head;
    EXPECT_NE(head.find("s3pPLMBiTxaQ9kYGzzhZRbK+xOo="), std::string::npos);
    EXPECT_EQ(ReadN(fd, 7), std::string("\x81\x05hello", 7));

    const unsigned char mask[4] = {1, 2, 3, 4};
    std::string frame = {'\x81', static_cast<char>(0x80 | 3)};
    frame.append(reinterpret_cast<const char*>(mask), 4);
    const std::string text = "abc";
    for (size_t i = 0; i < text.size(); ++i) frame += static_cast<char>(text[i] ^ mask[i % 4]);
    ASSERT_EQ(write(fd, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    EXPECT_EQ(ReadN(fd, 5), std::string("\x81\x03" "abc", 5));
    close(fd);
}

}  // namespace
}  // namespace testsupport
