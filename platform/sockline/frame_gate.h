#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "sockline/detail.h"

namespace sockline::detail {

// A websocket frame as it stands at the front of the received bytes.
struct FrameHead {
    enum Kind {
        kPartial,  // the head or the payload is not all here yet
        kPlain,    // a whole unmasked binary message in one frame, no reserved bits
        kOther     // anything else (text, control, fragment, masked, reserved bits, too long)
    };
    Kind kind = kPartial;
    size_t headBytes = 0;
    uint64_t payloadBytes = 0;
};

// Reads the head of the frame at data[0..n); kPartial when even the head is not complete.
// A plain frame is reported only when its payload is all there and at most maxPlain long.
inline FrameHead LookAtFrame(const unsigned char* data, size_t n, size_t maxPlain) {
    FrameHead h;
    if (n < 2) return h;
    const bool masked = (data[1] & 0x80) != 0;
    const unsigned len7 = data[1] & 0x7f;
    size_t head = 2 + (len7 == 126 ? 2 : len7 == 127 ? 8 : 0) + (masked ? 4 : 0);
    if (n < head) return h;
    uint64_t len = len7;
    if (len7 == 126) {
        len = (uint64_t{data[2]} << 8) | data[3];
    } else if (len7 == 127) {
        len = 0;
        for (int i = 0; i < 8; ++i) len = (len << 8) | data[2 + i];
    }
    h.headBytes = head;
    h.payloadBytes = len;
    // fin set, no reserved bits, binary; unmasked (a server's frames never are); and the
    // length in its shortest form, as the protocol requires (the library rejects others).
    const bool plain = data[0] == 0x82 && !masked && len <= maxPlain &&
                       (len7 < 126 || (len7 == 126 && len >= 126) || (len7 == 127 && len > 0xffff));
    if (!plain) {
        h.kind = FrameHead::kOther;
        return h;
    }
    h.kind = n - head >= len ? FrameHead::kPlain : FrameHead::kPartial;
    return h;
}

// The layer between the websocket stream and the transport below it (TLS or the bare
// socket). It keeps the bytes received but not yet taken, so that a quiet connection's reader
// can take whole frames straight from them at its turn without going through the websocket
// stream's read for every message. Handing bytes on to the websocket stream, it never hands
// more than the rest of the current frame (nor past the end of the upgrade's answer), so the
// stream holds nothing of the next frame once it has read a message: whoever reads next,
// the stream or the quiet reader, starts at a frame's first byte.
template <class Next>
class FrameGate {
public:
    using next_layer_type = Next;
    using executor_type = typename Next::executor_type;

    template <class... Args>
    explicit FrameGate(Args&&... args) : next_(std::forward<Args>(args)...) {}

    Next& next_layer() { return next_; }
    const Next& next_layer() const { return next_; }
    executor_type get_executor() noexcept { return next_.get_executor(); }

    // The bytes received and not yet handed on or taken.
    const unsigned char* data() const { return static_cast<const unsigned char*>(pending_.data().data()); }
    size_t size() const { return pending_.size(); }
    // At a frame's first byte with nothing of it handed to the websocket stream.
    bool atFrameStart() const { return framing_ && left_ == 0; }
    // Takes the whole frame at the front (the quiet reader's); only at a frame start.
    void Take(size_t n) { pending_.consume(n); }
    // Gives back the room a burst took once what is kept is small again.
    void Trim(size_t keep) {
        if (pending_.capacity() > keep && pending_.size() <= keep) pending_.shrink_to_fit();
    }

    // Reads what the transport has now without waiting (the socket must be non-blocking):
    // the bytes read, 0 with would_block when nothing is there, or the transport's error
    // (kept too, so the websocket stream meets it at its next read).
    size_t ReadNow(size_t chunk, error_code& ec) {
        if (error_) {
            ec = error_;
            return 0;
        }
        const size_t n = next_.read_some(pending_.prepare(chunk), ec);
        pending_.commit(n);
        if (ec && ec != asio::error::would_block && ec != asio::error::try_again) error_ = ec;
        return n;
    }

    template <class ConstBufferSequence, class WriteHandler>
    auto async_write_some(const ConstBufferSequence& buffers, WriteHandler&& handler) {
        return next_.async_write_some(buffers, std::forward<WriteHandler>(handler));
    }

    template <class MutableBufferSequence, class ReadHandler>
    auto async_read_some(const MutableBufferSequence& buffers, ReadHandler&& handler) {
        return asio::async_initiate<ReadHandler, void(error_code, size_t)>(
            [this](auto&& h, const MutableBufferSequence& b) { StartRead(std::move(h), b); }, handler, buffers);
    }

    // For the teardown at a close: the one of the transport below.
    friend void teardown(beast::role_type role, FrameGate& gate, error_code& ec) {
        using beast::websocket::teardown;
        teardown(role, gate.next_, ec);
    }
    template <class TeardownHandler>
    friend void async_teardown(beast::role_type role, FrameGate& gate, TeardownHandler&& handler) {
        using beast::websocket::async_teardown;
        async_teardown(role, gate.next_, std::forward<TeardownHandler>(handler));
    }

private:
    // How many of the pending bytes may go to the websocket stream now: up to the end of
    // the upgrade answer, or of the current frame (0: the next frame's head is not all here).
    size_t Allowed() {
        const size_t n = pending_.size();
        const auto* p = data();
        if (!framing_) {
            // The answer ends at its first empty line; what follows is frames.
            while (!answerEndSeen_ && scanned_ < n) {
                const unsigned char c = p[scanned_++];
                if (c == '\r')
                    endState_ = endState_ == 2 ? 3 : 1;
                else if (c == '\n')
                    endState_ = endState_ == 1 ? 2 : endState_ == 3 ? 4 : 0;
                else
                    endState_ = 0;
                if (endState_ == 4) {
                    answerEndSeen_ = true;
                    answerEnd_ = scanned_;
                }
            }
            return answerEndSeen_ ? answerEnd_ : n;
        }
        if (n == 0) return 0;
        if (left_ == 0) {
            const FrameHead h = LookAtFrame(p, n, 0);
            if (h.headBytes == 0) return 0;
            const uint64_t total = h.headBytes + h.payloadBytes;
            left_ = total < h.payloadBytes ? UINT64_MAX : total;
        }
        return static_cast<size_t>(std::min<uint64_t>(left_, n));
    }

    // Counts bytes handed on to the websocket stream (taken from the front of the pending ones).
    void Handed(size_t n) {
        if (framing_) {
            left_ -= std::min<uint64_t>(left_, n);
            return;
        }
        scanned_ -= n;
        if (answerEndSeen_ && (answerEnd_ -= n) == 0) framing_ = true;
    }

    template <class Handler, class Buffers>
    void StartRead(Handler&& h, const Buffers& b) {
        const size_t want = asio::buffer_size(b);
        if (want == 0) return Post(std::move(h), error_code{}, 0);
        if (HandPending(h, b, true)) return;
        if (framing_ && left_ > 0 && pending_.size() == 0) {
            // Inside a frame's payload with nothing kept: straight into the stream's buffer.
            const size_t cap = static_cast<size_t>(std::min<uint64_t>(left_, want));
            next_.async_read_some(beast::buffers_prefix(cap, b),
                                  [this, h = std::move(h)](error_code ec, size_t n) mutable {
                                      left_ -= std::min<uint64_t>(left_, n);
                                      h(ec, n);
                                  });
            return;
        }
        Fill(std::move(h), b);
    }

    // Hands on what may go of the pending bytes, or the transport's error once they are all
    // handed; false when nothing may go yet.
    template <class Handler, class Buffers>
    bool HandPending(Handler& h, const Buffers& b, bool post) {
        const size_t allowed = Allowed();
        if (allowed == 0) {
            if (!error_) return false;
            if (post)
                Post(std::move(h), error_, 0);
            else
                h(error_, 0);
            return true;
        }
        const size_t n = asio::buffer_copy(b, asio::buffer(pending_.data().data(), allowed));
        pending_.consume(n);
        Handed(n);
        if (post)
            Post(std::move(h), error_code{}, n);
        else
            h(error_code{}, n);
        return true;
    }

    // Reads more into the pending bytes until something may be handed on: as much as the
    // stream asked for (its own buffer's room), so a large frame's payload still goes
    // straight into the caller's buffer after the first piece.
    template <class Handler, class Buffers>
    void Fill(Handler&& h, const Buffers& b) {
        const size_t room = std::clamp<size_t>(asio::buffer_size(b), kFillMin, kFillMax);
        next_.async_read_some(pending_.prepare(room), [this, h = std::move(h), b](error_code ec, size_t n) mutable {
            pending_.commit(n);
            if (ec) error_ = ec;
            if (!HandPending(h, b, false)) Fill(std::move(h), b);
        });
    }

    template <class Handler>
    void Post(Handler&& h, error_code ec, size_t n) {
        auto ex = asio::get_associated_executor(h, next_.get_executor());
        asio::post(ex, [h = std::move(h), ec, n]() mutable { h(ec, n); });
    }

    static constexpr size_t kFillMin = 512;
    static constexpr size_t kFillMax = 16 * 1024;

    Next next_;
    beast::flat_buffer pending_;
    error_code error_;            // the transport failed; met once what was received is handed on
    bool framing_ = false;        // past the upgrade's answer
    bool answerEndSeen_ = false;  // the answer's end is among the pending bytes, at answerEnd_
    size_t answerEnd_ = 0;
    size_t scanned_ = 0;  // pending bytes looked at for the answer's end
    int endState_ = 0;    // how much of "\r\n\r\n" the last bytes looked at matched
    uint64_t left_ = 0;   // bytes of the current frame not yet handed on
};

}  // namespace sockline::detail
