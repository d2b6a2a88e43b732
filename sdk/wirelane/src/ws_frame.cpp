#include "ws_frame.h"

#include <cstring>
#include <limits>

namespace wirelane {
namespace {

uint32_t ReadBe32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (uint32_t{u[0]} << 24) | (uint32_t{u[1]} << 16) | (uint32_t{u[2]} << 8) | uint32_t{u[3]};
}

void WriteBe32(char* p, uint32_t v) {
    p[0] = static_cast<char>(v >> 24);
    p[1] = static_cast<char>(v >> 16);
    p[2] = static_cast<char>(v >> 8);
    p[3] = static_cast<char>(v);
}

int64_t ReadLe64(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | u[i];
    return static_cast<int64_t>(v);
}

}  // namespace

FrameParse ParseFrame(const char* data, size_t size, FrameView* out) {
    if (size < kFrameHeadLen) return FrameParse::kTooShort;
    out->type = ReadBe32(data);
    out->length = ReadBe32(data + 4);
    if (out->length != size - kFrameHeadLen) return FrameParse::kLengthMismatch;
    out->payload = data + kFrameHeadLen;
    return FrameParse::kOk;
}

void WriteFrameHead(char* dst, uint32_t type, uint32_t length) {
    WriteBe32(dst, type);
    WriteBe32(dst + 4, length);
}

int WriteFrame(char* dst, size_t capacity, uint32_t type, const void* payload, size_t length) {
    // The result is an int, so the frame must also fit that.
    constexpr size_t kMaxPayload = std::numeric_limits<int>::max() - kFrameHeadLen;
    if (length > kMaxPayload || capacity < kFrameHeadLen + length) return -1;
    WriteFrameHead(dst, type, static_cast<uint32_t>(length));
    if (length) std::memcpy(dst + kFrameHeadLen, payload, length);
    return static_cast<int>(kFrameHeadLen + length);
}

std::shared_ptr<std::vector<char>> MakeSendBuffer(size_t sendHeadLen, uint32_t type,
                                                  const void* payload, size_t length) {
    if (length > std::numeric_limits<uint32_t>::max()) return nullptr;
    auto buf = std::make_shared<std::vector<char>>(sendHeadLen + kFrameHeadLen + length);
    char* frame = buf->data() + sendHeadLen;
    WriteFrameHead(frame, type, static_cast<uint32_t>(length));
    if (length) std::memcpy(frame + kFrameHeadLen, payload, length);
    return buf;
}

bool SplitVideoFrame(const char* payload, size_t length, VideoFrameView* out) {
    if (length < kVideoPrefixLen) return false;
    out->first = ReadLe64(payload);
    out->second = ReadLe64(payload + 8);
    out->data = payload + kVideoPrefixLen;
    out->length = length - kVideoPrefixLen;
    return true;
}

}  // namespace wirelane
