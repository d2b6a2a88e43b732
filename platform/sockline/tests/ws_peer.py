"""An independent websocket server for the sockline tests (Debian's python3-websockets).

Listens on 127.0.0.1 on a free port and prints that port on its first line. What it
does with a connection is chosen by the request path:
  /echo           echoes every message with its type
  /fragments      sends one text message in three fragments, then echoes
  /ping           pings the client and reports "pong" once the answer came
  /close/<code>   closes with that code
  /close-hold/<code>  sends a close frame with that code, then neither reads nor closes the
                  TCP connection
  /slow-upgrade/<ms>  answers the upgrade that many milliseconds late, then echoes
  /trickle-close/<n>  sends "t0" to "t<n-1>" 10 ms apart, then closes with 4002
  /big/<n>        sends one binary message of n bytes, then echoes
  /drop           drops the TCP connection (no close frame) after the first message
  /count          sends how many /count connections it has accepted so far
  /sink           reads every message until the connection closes
  /sunk           sends "<messages> <bytes>" that the last closed /sink connection read
                  (once: the next /sunk waits for the next /sink to close)
  /deaf           never reads from the connection again
  /trickle        sends "t<n>" every 10 ms (n from 0) and "pong" once a ping it sends after
                  the first 300 ms is answered; answers every message with "re:" and it
  /raw/<name>     sends "hello", waits 150 ms, then writes frames of its own making straight to
                  the connection (see RAW), several frames to a write (one TLS record), with
                  pauses where a frame is split; then closes with 4003 or echoes with "re:"
It exits when its parent process goes away.
"""
import argparse
import asyncio
import logging
import os
import ssl
import sys

import websockets

count = 0
sunk = None  # what the last closed /sink connection read
# Dropped connections are part of the tests, not errors worth a traceback.
logging.getLogger("websockets").setLevel(logging.CRITICAL)


def frame(op, payload=b"", fin=True, rsv=0, mask=False, wide=False):
    """One websocket frame as a server would write it (or, with the flags, as it must not)."""
    if isinstance(payload, str):
        payload = payload.encode()
    head = bytes([(0x80 if fin else 0) | (rsv << 4) | op])
    n = len(payload)
    m = 0x80 if mask else 0
    if n < 126 and not wide:
        head += bytes([m | n])
    elif n < 65536:
        head += bytes([m | 126]) + n.to_bytes(2, "big")
    else:
        head += bytes([m | 127]) + n.to_bytes(8, "big")
    if mask:
        key = b"\x01\x02\x03\x04"
        payload = bytes(b ^ key[i % 4] for i, b in enumerate(payload))
        head += key
    return head + payload


def binary(payload, **kw):
    return frame(0x2, payload, **kw)


BIG = bytes(i % 251 for i in range(3000))
# Writes (bytes) and pauses (seconds) of each /raw/<name>.
RAW = {
    # whole frames of every length form and a text message among binary ones, in one write
    "several": [binary("m0") + binary("m1") + frame(0x1, "txt") + binary("m2") + binary(b"w" * 200)
                + binary(BIG) + binary("m3")],
    # a frame split across turns, its head split too
    "split": [binary("s0") + binary(BIG)[:1000], 0.25, binary(BIG)[1000:] + binary("s2")[:1], 0.25,
              binary("s2")[1:]],
    # a ping among messages in one write, and the close just behind them
    "ping-close": [binary("a") + frame(0x9, "p") + binary("b"), "close"],
    # half a frame, the rest 400 ms later (the client leaves its turns meanwhile)
    "slow": [binary(BIG)[:1500], 0.4, binary(BIG)[1500:] + binary("tail")],
    # the largest message the tests allow, then one byte more
    "big": [binary(b"f" * 4096) + binary(b"g" * 4097) + binary("never")],
    # frames a client must refuse, after a good one
    "masked": [binary("ok") + binary("bad", mask=True) + binary("never")],
    "reserved": [binary("ok") + binary("bad", rsv=4) + binary("never")],
    "opcode": [binary("ok") + frame(0x3, "bad") + binary("never")],
    "wide": [binary("ok") + binary("bad", wide=True) + binary("never")],
    "continuation": [binary("ok") + frame(0x0, "bad") + binary("never")],
    "long-ping": [binary("ok") + frame(0x9, b"p" * 126) + binary("never")],
}


async def handler(ws, path):
    global count, sunk
    if path.startswith("/raw/"):
        await ws.send("hello")
        await asyncio.sleep(0.15)
        for step in RAW[path[len("/raw/"):]]:
            if isinstance(step, float):
                await asyncio.sleep(step)
            elif step == "close":
                await ws.close(code=4003, reason="bye")
                return
            else:
                ws.transport.write(step)
        try:
            async for message in ws:
                await ws.send("re:" + message)
        except websockets.exceptions.WebSocketException:
            pass
        return
    if path.startswith("/close-hold/"):
        ws.transport.write(frame(0x8, int(path[len("/close-hold/"):]).to_bytes(2, "big")))
        ws.transport.pause_reading()
        await asyncio.Event().wait()
    if path.startswith("/close/"):
        await ws.close(code=int(path[len("/close/"):]), reason="bye")
        return
    if path.startswith("/trickle-close/"):
        for n in range(int(path[len("/trickle-close/"):])):
            await ws.send(f"t{n}")
            await asyncio.sleep(0.01)
        await ws.close(code=4002, reason="done")
        return
    if path == "/fragments":
        await ws.send(["frag", "ment", "ed"])
    elif path == "/ping":
        waiter = await ws.ping()
        await asyncio.wait_for(waiter, 2)
        await ws.send("pong")
    elif path.startswith("/big/"):
        await ws.send(b"\xab" * int(path[len("/big/"):]))
    elif path == "/count":
        count += 1
        await ws.send(str(count))
    elif path == "/sink":
        messages = size = 0
        async for message in ws:
            messages += 1
            size += len(message)
        sunk = f"{messages} {size}"
        return
    elif path == "/sunk":
        for _ in range(50):  # a closing /sink may still be finishing
            if sunk is not None:
                break
            await asyncio.sleep(0.1)
        await ws.send(str(sunk))
        sunk = None
    elif path == "/deaf":
        ws.transport.pause_reading()
        await asyncio.Event().wait()
    elif path == "/trickle":
        async def trickle():
            for n in range(100000):
                await ws.send(f"t{n}")
                await asyncio.sleep(0.01)

        async def ping_later():
            await asyncio.sleep(0.3)
            waiter = await ws.ping()
            await asyncio.wait_for(waiter, 2)
            await ws.send("pong")

        tasks = [asyncio.ensure_future(trickle()), asyncio.ensure_future(ping_later())]
        try:
            async for message in ws:
                await ws.send("re:" + message)
        finally:
            for task in tasks:
                task.cancel()
        return
    elif path == "/drop":
        await ws.recv()
        ws.transport.abort()
        return
    async for message in ws:
        await ws.send(message)


async def process_request(path, headers):
    if path.startswith("/slow-upgrade/"):
        await asyncio.sleep(int(path[len("/slow-upgrade/"):]) / 1000)
    return None


async def watch_parent(parent):
    while os.getppid() == parent:
        await asyncio.sleep(0.2)
    os._exit(0)


async def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cert")
    ap.add_argument("--key")
    args = ap.parse_args()
    ctx = None
    if args.cert:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(args.cert, args.key)
    async with websockets.serve(handler, "127.0.0.1", 0, ssl=ctx, max_size=None,
                                ping_interval=None, process_request=process_request) as server:
        port = server.sockets[0].getsockname()[1]
        print(port, flush=True)
        await watch_parent(os.getppid())


asyncio.run(main())
