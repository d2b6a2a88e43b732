#pragma once

#include <cstdint>
#include <memory>

#include "codec/codec_formats.h"

// framesink: the picture output the SDK draws decoded video through. The program owns the
// surfaces: it registers a frame target under the native id of the window it gives the SDK,
// and every picture drawn for that window reaches the target converted to the target's
// format and turned by the drawing's rotation.
namespace framesink {

#define FRAMESINK_API __attribute__((visibility("default")))

enum ENUM_FRAMESINK_TYPE : int { FRAMESINK_TYPE_TARGET = 0 };

// A view rectangle in window pixels.
struct RECT {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// One picture as a target gets it; the planes are valid only during the call. BGRA has one
// plane, I420 three.
struct FramePicture {
    int pixelFormat = 0;  // codec_interface::kPixelBGRA or kPixelI420
    int width = 0;        // after the rotation
    int height = 0;
    const uint8_t* data[3] = {};
    int stride[3] = {};
};

class FRAMESINK_API IFrameTarget {
public:
    // The format this target takes: kPixelBGRA or kPixelI420; asked once, at start.
    virtual int PixelFormat() const = 0;
    // On the drawing thread (the SDK's decode thread), never under a lock of the sink's.
    virtual void OnFrame(const FramePicture& picture, const RECT& viewRect) = 0;
    virtual ~IFrameTarget() = default;
};

// The target for a window (null removes it). The registry holds it weakly: a target that is
// gone takes no more pictures. Thread-safe.
FRAMESINK_API void RegisterFrameTarget(const void* window, const std::shared_ptr<IFrameTarget>& target);

class FRAMESINK_API IVideoPlayInterface {
public:
    static std::shared_ptr<IVideoPlayInterface> CreateFramesink(int type);

    // Pictures of this size in this format (kPixelI420, kPixelNV12, or kPixelHardware with NV12
    // planes) will be drawn for the window. Fails (-1) when no target is registered for it.
    virtual int start(int pixelFormat, const void* window, int width, int height) = 0;
    virtual void uninit() = 0;
    // One picture: the planes in the started format and size. Rotation r turns the picture r
    // quarter turns counter-clockwise (0 to 3), the turn the touch mapping undoes.
    virtual int draw(uint8_t* const data[4], const int linesize[4], int planes, const RECT* viewRect,
                     int rotation) = 0;

    virtual ~IVideoPlayInterface() = default;
};

}  // namespace framesink
