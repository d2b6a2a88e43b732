#include "testsupport/ws_echo_server.h"

#include <csignal>
#include <chrono>
#include <stdexcept>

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
    os::SpawnOptions options;
    options.pipeInput = true;
    options.output = os::ChildOutput::kPipe;
    // Debian's interpreter: the one that has python3-websockets.
    process_ = os::Process::Spawn("/usr/bin/python3", {"-c", kScript}, options);
    if (!process_.started()) throw std::runtime_error("WsEchoServer: cannot start /usr/bin/python3");
    // The child prints its port once it listens.
    const auto line = process_.ReadLine(std::chrono::steady_clock::now() + std::chrono::seconds(10));
    port_ = line ? atoi(line->c_str()) : 0;
    if (port_ <= 0) {
        Shutdown();
        throw std::runtime_error("WsEchoServer: the websocket peer did not start");
    }
}

WsEchoServer::~WsEchoServer() { Shutdown(); }

void WsEchoServer::Shutdown() {
    process_.CloseInput();  // ends the child's wait on its input
    process_.Signal(SIGTERM);
    process_.Wait();
}

std::string WsEchoServer::Url(const std::string& path) const {
    return "ws://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace testsupport
