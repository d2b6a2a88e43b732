#include <cstdio>
#include <string>
#include <utility>

#include "handset_log.h"
#include "nal_units.h"
#include "phone_control.h"

// The phone's camera and microphone: frames from the caller's capture sources, encoded (or
// passed on when already encoded) and sent while the phone has the stream open, each opening
// starting with its stream head.
namespace handset {

using skysdk::kLogError;
using skysdk::kLogTrace;

namespace {

using capture::CaptureFrameDesc;
using codec_interface::CEncodeOutParam;
using codec_interface::ICodecInterface;

bool IsCameraType(int type) { return type >= capture::CAPTURE_TYPE_NV12 && type <= capture::CAPTURE_TYPE_JPEG; }
bool IsMicType(int type) { return type >= capture::CAPTURE_TYPE_PCM && type <= capture::CAPTURE_TYPE_PCMA; }

// The encoder's input format for a capture type; 0 for a type the encoder cannot take.
int CameraPixelFormat(int captureType) {
    switch (captureType) {
        case capture::CAPTURE_TYPE_NV12:
            return codec_interface::kPixelNV12;
        case capture::CAPTURE_TYPE_YUYV:
            return codec_interface::kPixelYUYV;
        case capture::CAPTURE_TYPE_BGR24:
            return codec_interface::kPixelBGR24;
        case capture::CAPTURE_TYPE_H264:
        case capture::CAPTURE_TYPE_JPEG:
            return codec_interface::kPixelI420;  // their decoded pictures
        default:
            return 0;
    }
}

// A packet as one message: its header (when it has one) in front of its data.
const char* Joined(const CEncodeOutParam::Packet& packet, std::vector<char>& scratch, size_t* length) {
    if (packet.headerSize <= 0) {
        *length = size_t(packet.size);
        return reinterpret_cast<const char*>(packet.data);
    }
    scratch.assign(packet.header, packet.header + packet.headerSize);
    scratch.insert(scratch.end(), packet.data, packet.data + packet.size);
    *length = scratch.size();
    return scratch.data();
}

}  // namespace

int IHandset::GetMicCaptureSampleCount(capture::emCAPTURE_TYPE type, int sampleRate) {
    // Type 8 is a codec whose frames always hold 1024 samples; the rest take 20 ms.
    return type == capture::CAPTURE_TYPE_AAC ? 1024 : sampleRate / 50;
}

// ---- sources ----

// The old source is stopped outside the capture lock: a source's stop waits for the frame it
// is delivering, and that frame may be waiting for the lock.
int CQVPhoneControl::SetVideoCapture(std::shared_ptr<capture::ICaptureSource> source,
                                     const capture::CameraEncodeParam* params) {
    if (!source) return -1;
    const auto notify = CaptureNotify();
    std::shared_ptr<capture::ICaptureSource> old;
    {
        std::lock_guard lock(captureMu_);
        old = std::exchange(cameraSource_, source);
        if (params != nullptr) cameraEncodeParams_ = *params;
    }
    if (old) old->Stop(notify);
    source->Start(notify);
    return 0;
}

int CQVPhoneControl::SetAudioCapture(std::shared_ptr<capture::ICaptureSource> source) {
    if (!source) return -1;
    const auto notify = CaptureNotify();
    std::shared_ptr<capture::ICaptureSource> old;
    {
        std::lock_guard lock(captureMu_);
        old = std::exchange(micSource_, source);
    }
    if (old) old->Stop(notify);
    source->Start(notify);
    return 0;
}

// ---- the phone's open and close events ----

void CQVPhoneControl::OnCameraNotic(int type, bool on, int width, int height) {
    // A camera asked for at no size is no camera: nothing could be encoded for it.
    const bool open = on && width > 0 && height > 0;
    std::shared_ptr<capture::ICaptureSource> stopped;
    {
        std::lock_guard lock(captureMu_);
        if (open || !cameraSource_) {
            cameraWidth_ = width;
            cameraHeight_ = height;
            cameraType_ = type;
        } else {
            stopped.swap(cameraSource_);
            cameraWidth_ = 0;
            cameraHeight_ = 0;
        }
        // Every opening starts afresh: its own head, an encoder for its size. Codecs in use on
        // a source's thread end when that frame lets go of them.
        cameraOpen_ = open;
        cameraHeadSent_ = false;
        cameraEncoder_.reset();
        cameraDecoder_.reset();
    }
    if (stopped) stopped->Stop(CaptureNotify());
    Notify([&](IQVPhoneNotic& n) { n.OnCameraNotic(type, on, width, height); });
}

void CQVPhoneControl::OnMicNotic(bool on, int sampleRate) {
    // A phone that opens its microphone without a rate gets 8 kHz.
    const int rate = on && sampleRate < 1 ? 8000 : sampleRate;
    std::shared_ptr<capture::ICaptureSource> stopped;
    {
        std::lock_guard lock(captureMu_);
        if (!on && micSource_) stopped.swap(micSource_);
        micRate_ = rate;
        micOpen_ = on;
        micHeadSent_ = false;
        micEncoder_.reset();
    }
    if (stopped) stopped->Stop(CaptureNotify());
    Notify([&](IQVPhoneNotic& n) { n.OnMicNotic(on, rate); });
}

// ---- frames ----

void CQVPhoneControl::OnCaptureData(std::shared_ptr<capture::ICaptureSource> source, const uint8_t* data, int size) {
    if (!source || data == nullptr || size <= 0 || !Corelink()) return;
    const auto desc = source->Describe(data, size);
    if (!desc) return;
    if (IsCameraType(desc->captureType)) OnCameraFrame(source, *desc, data, size);
    if (IsMicType(desc->captureType)) OnMicFrame(source, *desc, data, size);
}

void CQVPhoneControl::OnCameraFrame(const std::shared_ptr<capture::ICaptureSource>& source,
                                    const CaptureFrameDesc& desc, const uint8_t* data, int size) {
    {
        std::lock_guard lock(captureMu_);
        if (source != cameraSource_ || !cameraOpen_) return;
    }
    if (desc.width <= 0 || desc.height <= 0) return;

    const uint8_t* picture = data;
    int length = size;
    std::vector<uint8_t> decoded;
    if (desc.captureType == capture::CAPTURE_TYPE_H264 || desc.captureType == capture::CAPTURE_TYPE_JPEG) {
        decoded = DecodeCameraFrame(desc, data, size);
        if (decoded.empty()) return;
        picture = decoded.data();
        length = static_cast<int>(decoded.size());
    }
    const auto encoder = CameraEncoder(desc);
    if (!encoder) return;
    CEncodeOutParam out;
    if (encoder->encode(picture, length, &out) < 0 || out.packets.empty()) return;
    if (!SendCameraHead(encoder, out.packets[0])) return;
    auto corelink = Corelink();
    if (!corelink) return;
    std::vector<char> scratch;
    for (const auto& packet : out.packets) {
        size_t bytes = 0;
        const char* message = Joined(packet, scratch, &bytes);
        corelink->SendInCameraDataReq(message, bytes);
    }
}

std::vector<uint8_t> CQVPhoneControl::DecodeCameraFrame(const CaptureFrameDesc& desc, const uint8_t* data, int size) {
    std::shared_ptr<ICodecInterface> decoder;
    {
        std::lock_guard lock(captureMu_);
        if (!cameraSource_) return {};
        if (!cameraDecoder_) {
            const int type = desc.captureType == capture::CAPTURE_TYPE_H264 ? codec_interface::kCodecH264Decoder
                                                                            : codec_interface::kCodecPictureDecoder;
            auto made = backends_.codecs ? backends_.codecs(type) : nullptr;
            codec_interface::CVideoCodecParam param;
            param.pixelFormat = codec_interface::kPixelI420;
            param.width = desc.width;
            param.height = desc.height;
            if (!made || made->init(type, &param) != 0) {
                HANDSET_LOG(kLogError, "Init cpature video Decodec [%d] [%d] [%d*%d]failed", type,
                            codec_interface::kPixelI420, desc.width, desc.height);
                return {};
            }
            cameraDecoder_ = made;
        }
        decoder = cameraDecoder_;
    }
    codec_interface::CVideoDecodeOutParam out;
    if (decoder->decode(data, size, &out) <= 0) return {};
    const int bytes = ICodecInterface::ImageGetBufferSize(codec_interface::kPixelI420, out.width, out.height);
    if (bytes <= 0) return {};
    std::vector<uint8_t> buffer(size_t(bytes), 0);
    const int copied = ICodecInterface::ImageCopyToBuffer(buffer.data(), bytes, &out, 0);
    if (copied != bytes) {
        HANDSET_LOG(kLogError, "ImageCopyToBuffer get[%d]; bufsize[%d]", copied, bytes);
        return {};
    }
    // The encoder is set up for the frame's size; a picture of another size cannot go in.
    if (out.width != desc.width || out.height != desc.height) return {};
    return buffer;
}

std::shared_ptr<ICodecInterface> CQVPhoneControl::CameraEncoder(const CaptureFrameDesc& desc) {
    std::lock_guard lock(captureMu_);
    if (cameraEncoder_) return cameraEncoder_;
    const int cw = cameraWidth_, ch = cameraHeight_;
    if (cw <= 0 || ch <= 0) return nullptr;
    const int pixelFormat = CameraPixelFormat(desc.captureType);
    if (pixelFormat == 0) {
        HANDSET_LOG(kLogError, "unsupported CaptureType[%d]", desc.captureType);
        return nullptr;
    }

    // The picture as it stands after the transpose, cropped to the asked aspect.
    const int64_t wt = desc.height, ht = desc.width;
    int64_t cropW = 0, cropH = 0, x = 0, y = 0;
    if (static_cast<float>(cw) / static_cast<float>(ch) > static_cast<float>(wt) / static_cast<float>(ht)) {
        cropW = wt;
        cropH = wt * ch / cw;
        y = (ht - cropH) / 2;
    } else {
        cropW = ht * cw / ch;
        cropH = ht;
        x = (wt - cropW) / 2;
    }
    const bool front = cameraType_ != 0;
    const int rotation = phoneRotation_.load();
    const bool upright = rotation == 0 || rotation == 2;
    const int transpose = upright ? (front ? 3 : 2) : (front ? 1 : 0);

    codec_interface::CVideoEncodeParam param;
    std::snprintf(param.filter, sizeof(param.filter), "transpose=%d,crop=%d:%d:%d:%d", transpose, int(cropW),
                  int(cropH), int(x), int(y));
    if (upright && front) {
        HANDSET_LOG(kLogTrace, "camera front ; phone 0-180: AVFilterStr:%s", param.filter);
    } else if (upright) {
        HANDSET_LOG(kLogTrace, "camera back ; phone 0-180; AVFilterStr:%s", param.filter);
    } else if (front) {
        HANDSET_LOG(kLogTrace, "camera front ; phone 90-270");
    } else {
        HANDSET_LOG(kLogTrace, "camera back ; phone 90-270");
    }
    HANDSET_LOG(kLogTrace, "FilterStr:%s", param.filter);
    param.inPixelFormat = pixelFormat;
    param.outWidth = cw;
    param.outHeight = ch;
    param.bitrate = cameraEncodeParams_.bitrate;
    param.frameRate = cameraEncodeParams_.frameRate;
    param.keyInterval = cameraEncodeParams_.keyInterval;
    param.inWidth = desc.width;
    param.inHeight = desc.height;
    param.cropWidth = int(cropW);
    param.cropHeight = int(cropH);

    auto made = backends_.codecs ? backends_.codecs(codec_interface::kCodecH264Encoder) : nullptr;
    if (!made || made->init(codec_interface::kCodecH264Encoder, &param) != 0) {
        HANDSET_LOG(kLogError, "Init cpature video encodec [%d] [%d] [%d*%d]failed", codec_interface::kCodecH264Encoder,
                    pixelFormat, desc.width, desc.height);
        return nullptr;
    }
    cameraEncoder_ = made;
    return made;
}

bool CQVPhoneControl::SendCameraHead(const std::shared_ptr<ICodecInterface>& encoder,
                                     const CEncodeOutParam::Packet& packet) {
    std::lock_guard lock(captureMu_);
    // The stream closed (or opened again) while the frame was encoded.
    if (encoder != cameraEncoder_) return false;
    if (cameraHeadSent_) return true;
    const auto head = H264StreamHead(packet.data, packet.size > 0 ? size_t(packet.size) : 0);
    if (!head) return false;
    auto corelink = Corelink();
    if (!corelink) return false;
    const auto* bytes = reinterpret_cast<const char*>(packet.data + head->begin);
    if (corelink->SendInCameraParamReq(corelink::QV_VIDEO_FORMAT_H264, cameraWidth_, cameraHeight_, bytes,
                                       static_cast<int>(head->end - head->begin)) != 0)
        return false;
    cameraHeadSent_ = true;
    return true;
}

void CQVPhoneControl::OnMicFrame(const std::shared_ptr<capture::ICaptureSource>& source, const CaptureFrameDesc& desc,
                                 const uint8_t* data, int size) {
    {
        std::lock_guard lock(captureMu_);
        if (source != micSource_ || !micOpen_) return;
    }
    if (!SendMicHead(desc)) return;
    auto corelink = Corelink();
    if (!corelink) return;
    if (desc.captureType != capture::CAPTURE_TYPE_PCM) {
        corelink->SendInMicDataReq(reinterpret_cast<const char*>(data), size_t(size));
        return;
    }
    const auto encoder = MicEncoder(desc);
    if (!encoder) return;
    CEncodeOutParam out;
    if (encoder->encode(data, size, &out) < 0) return;
    std::lock_guard lock(micScratchMu_);
    for (const auto& packet : out.packets) {
        size_t bytes = 0;
        const char* message = Joined(packet, micScratch_, &bytes);
        corelink->SendInMicDataReq(message, bytes);
    }
}

bool CQVPhoneControl::SendMicHead(const CaptureFrameDesc& desc) {
    std::lock_guard lock(captureMu_);
    if (micHeadSent_) return true;
    int format = 1, rate = 48000;
    if (desc.captureType == capture::CAPTURE_TYPE_AAC) {
        format = 2;
        rate = micRate_;
    } else if (desc.captureType == capture::CAPTURE_TYPE_PCMA) {
        format = 3;
        rate = micRate_;
    }
    auto corelink = Corelink();
    if (!corelink || corelink->SendInMicParamReq(format, rate, desc.channels) != 0) return false;
    micHeadSent_ = true;
    return true;
}

std::shared_ptr<ICodecInterface> CQVPhoneControl::MicEncoder(const CaptureFrameDesc& desc) {
    std::lock_guard lock(captureMu_);
    if (micEncoder_) return micEncoder_;
    int bits = 0;
    switch (desc.sampleFormat) {
        case codec_interface::kSampleU8:
            bits = 8;
            break;
        case codec_interface::kSampleS16:
            bits = 16;
            break;
        case codec_interface::kSampleS32:
            bits = 32;
            break;
        default:
            HANDSET_LOG(kLogError, "unsupported SampleFormat[%d]", desc.sampleFormat);
            return nullptr;
    }
    codec_interface::CAudioCodecParam param;
    param.inSampleRate = desc.sampleRate;
    param.outSampleRate = 48000;
    param.inChannels = desc.channels;
    param.outChannels = desc.channels;
    param.bitsPerSample = bits;
    param.bitrate = 64000;
    param.inSampleFormat = desc.sampleFormat;
    param.outSampleFormat = -1;
    auto made = backends_.codecs ? backends_.codecs(codec_interface::kCodecAudioEncoder) : nullptr;
    if (!made || made->init(codec_interface::kCodecAudioEncoder, &param) != 0) {
        HANDSET_LOG(kLogError, "Init cpature audio encodec[%d->%d] [%d %d %d]failed",
                    codec_interface::kCodecAudioEncoder, desc.sampleRate, 48000, desc.channels, bits);
        return nullptr;
    }
    micEncoder_ = made;
    return made;
}

}  // namespace handset
