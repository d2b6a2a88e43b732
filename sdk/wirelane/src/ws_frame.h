#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace wirelane {

constexpr size_t kFrameHeadLen = 8;

struct FrameView {
    uint32_t type = 0;
    uint32_t length = 0;  // payload bytes
    const char* payload = nullptr;
};

enum class FrameParse {
    kOk,
    kTooShort,        // fewer than the 8 bytes of the head
    kLengthMismatch,  // the head's length is not the size of what follows it
};

// Reads one frame that fills the whole message; never reads outside [data, data+size).
FrameParse ParseFrame(const char* data, size_t size, FrameView* out);

void WriteFrameHead(char* dst, uint32_t type, uint32_t length);

// Writes head and payload at dst. Returns the frame length, or -1 (nothing written)
// when it does not fit capacity or the payload does not fit the 32-bit length.
int WriteFrame(char* dst, size_t capacity, uint32_t type, const void* payload, size_t length);

// A buffer for the websocket library: its reserved send head, then the frame.
// Empty when the payload does not fit the 32-bit length field.
std::shared_ptr<std::vector<char>> MakeSendBuffer(size_t sendHeadLen, uint32_t type,
                                                  const void* payload, size_t length);

// The two little-endian 64-bit values in front of an encoded video frame.
struct VideoFrameView {
    int64_t first = 0;
    int64_t second = 0;
    const char* data = nullptr;
    size_t length = 0;
};

constexpr size_t kVideoPrefixLen = 16;

// False (the frame is dropped) when the payload is shorter than the two values.
bool SplitVideoFrame(const char* payload, size_t length, VideoFrameView* out);

}  // namespace wirelane
