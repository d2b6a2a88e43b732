#include "testsupport/ws_echo_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

namespace testsupport {
namespace {

constexpr const char* kScript = R"PY(
import asyncio, sys, websockets

async def handler(ws, *_):
    await ws.send("hello")
    async for msg in ws:
        if isinstance(msg, str) and msg.startswith("frag:"):
            await ws.send([b"x" * 1000 for _ in range(int(msg[5:]))])
        else:
            await ws.send(msg)

async def main():
    async with websockets.serve(handler, "127.0.0.1", 0, max_size=None) as server:
        print(server.sockets[0].getsockname()[1], flush=True)
        await asyncio.get_running_loop().run_in_executor(None, sys.stdin.read)

asyncio.run(main())
)PY";

}  // namespace

WsEchoServer::WsEchoServer() {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("WsEchoServer: pipe failed");
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        throw std::runtime_error("WsEchoServer: pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // Debian's interpreter: the one that has python3-websockets.
    char* argv[] = {const_cast<char*>("/usr/bin/python3"), const_cast<char*>("-c"), const_cast<char*>(kScript),
                    nullptr};
    const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    stdin_fd_ = in[1];
    if (rc != 0) {
        close(out[0]);
        close(stdin_fd_);
        throw std::runtime_error("WsEchoServer: cannot start /usr/bin/python3");
    }
    // The child prints its port once it listens.
    std::string line;
    pollfd pfd{out[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos && poll(&pfd, 1, 10000) > 0) {
        char buf[64];
        const ssize_t n = read(out[0], buf, sizeof(buf));
        if (n <= 0) break;
        line.append(buf, static_cast<size_t>(n));
    }
    close(out[0]);
    port_ = atoi(line.c_str());
    if (port_ <= 0) {
        Shutdown();
        throw std::runtime_error("WsEchoServer: the websocket peer did not start");
    }
}

WsEchoServer::~WsEchoServer() { Shutdown(); }

void WsEchoServer::Shutdown() {
    if (stdin_fd_ >= 0) close(stdin_fd_);  // ends the child's wait on its input
    stdin_fd_ = -1;
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
}

std::string WsEchoServer::Url(const std::string& path) const {
    return "ws://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace testsupport
