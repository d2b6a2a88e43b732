#include <algorithm>
#include <chrono>

#include "base/log.h"
#include "base/process_info.h"
#include "handset_log.h"
#include "later_queue.h"
#include "nal_units.h"
#include "phone_control.h"

namespace handset {

using namespace codec_interface;
using skysdk::kLogError;
using skysdk::kLogInfo;
using skysdk::kLogTrace;

namespace {

// The pauses between tries of a sound output that does not start: from one second, doubling
// up to half a minute.
constexpr auto kSoundRetryFirst = std::chrono::seconds(1);
constexpr auto kSoundRetryMost = std::chrono::seconds(30);
// Streams of 1280 x 720 or more decode a picture's slices on this many threads.
constexpr int kSliceThreadsFromArea = 1280 * 720;
constexpr int kSliceThreads = 4;
constexpr int kDecodeHardware = 1;

// One picture of a decoder's output record, written out only if the program asks.
class PendingPicture final : public QvPicture {
public:
    PendingPicture(const CVideoDecodeOutParam& pictures, int index) : pictures_(pictures), index_(index) {}
    int Width() const override { return pictures_.width; }
    int Height() const override { return pictures_.height; }
    bool WriteTo(char* dst, int size) const override {
        const int need =
            ICodecInterface::ImageGetBufferSize(pictures_.outPixelFormat, pictures_.width, pictures_.height);
        return dst != nullptr && need > 0 && size >= need &&
               ICodecInterface::ImageCopyToBuffer(reinterpret_cast<uint8_t*>(dst), size, &pictures_, index_) == need;
    }
    bool WritesRows() const override { return ICodecInterface::ImageRowsSupported(&pictures_); }
    bool WriteRowsTo(char* dst, int size, int firstRow, int rows) const override {
        return dst != nullptr && rows > 0 &&
               ICodecInterface::ImageCopyRowsToBuffer(reinterpret_cast<uint8_t*>(dst), size, &pictures_, index_,
                                                      firstRow, rows) == rows * pictures_.width * 4;
    }

private:
    const CVideoDecodeOutParam& pictures_;
    const int index_;
};

}  // namespace

void CQVPhoneControl::DecodeThread(std::shared_ptr<OutSettings> out) {
    HANDSET_LOG(kLogTrace, "DecodeThread Start");
    base::NameThisThread("handset-decode");
    decodeTid_ = base::GetTid();
    if (!out) {
        decodeStarted_ = false;
        return;
    }

    // Each run tries its sound output at once.
    soundOutputFailed_ = false;
    bool restart = false;
    bool skipWait = false;
    // A run after a parked one goes on with its decoders (the next picture may refer to the
    // earlier ones). One parked long enough to have given its video decoder back makes a new
    // one, which can start only at a key picture: the pictures before it are dropped, and the
    // view keeps its last picture meanwhile.
    bool resume = parked_;
    parked_ = false;
    awaitKey_ = resume && !videoDecoder_;
    for (;;) {
        if (!resume || !videoDecoder_) {
            if (!InitVideoDecode(*out)) break;
            if (!restart && !resume) audioDecodeTried_ = false;
            if (out->showMode && !StartVideoPlay(*out)) break;
        }
        resume = false;
        if (!restart && out->playAudio && !out->audioOff.load()) InitAudioPlay(*out);
        restart = false;

        std::optional<CVideoSize> newSize;
        bool park = false;
        {
            auto lock = queue_.Lock();
            std::vector<std::shared_ptr<Buff>> batch;
            while (!stop_.load() && !restart) {
                if (skipWait) {
                    skipWait = false;
                } else if (queue_.EmptyLocked() && !lastPlay_.load() && out->audioOff.load()) {
                    // Asked for no pictures nor sound and nothing left to decode: the thread goes
                    // (a paused preview holds none) and the next packet starts another. Marked
                    // under the queue's lock, so a packet queued after this look starts it. A
                    // phone whose sound still plays keeps its thread: each sound packet would
                    // start one and end it again, and the sound output with it.
                    decodePending_ = true;
                    park = true;
                    break;
                } else {
                    queue_.WaitLocked(lock, stop_);
                    // Sound switched off (which wakes the wait): the output goes. Not under
                    // the queue's lock: closing it may wait for the audio device, and every
                    // packet of the network thread pushing into the queue would wait too.
                    if (soundOutput_ && out->audioOff.load()) {
                        lock.unlock();
                        StopSoundOutput();
                        lock.lock();
                    }
                    if (stop_.load()) continue;
                }
                while (!queue_.EmptyLocked() && !restart && !stop_.load()) {
                    while (!queue_.EmptyLocked()) {
                        if (queue_.FrontLocked()->type == Buff::kVideoKey) {
                            newSize = TestSizeChange(*queue_.FrontLocked());
                            if (newSize) {
                                // The pictures before the new size's key picture belong to
                                // the decoder that is about to go.
                                for (auto& b : batch) queue_.GiveBack(std::move(b));
                                batch.clear();
                                restart = true;
                                skipWait = true;
                                break;
                            }
                        }
                        batch.push_back(queue_.PopFrontLocked());
                    }
                    if (batch.empty()) break;
                    lock.unlock();
                    DecodeBatch(batch, *out);
                    lock.lock();
                }
            }
        }
        if (park) {
            StopSoundOutput();
            queue_.ClearPools();  // a paused phone needs no spare packet buffers
            parked_ = true;
            const uint64_t park = ++parks_;
            HANDSET_LOG(kLogTrace, "DecodeThread Park");
            // Still parked a while later, it gives its video decoder back. The phone may be
            // gone by then: the task holds it weakly.
            std::weak_ptr<CQVPhoneControl> self = weak_from_this();
            LaterQueue::Process().At(std::chrono::steady_clock::now() + backends_.parkedVideoKept, [self, park] {
                if (auto phone = self.lock()) phone->ReleaseParkedVideo(park);
            });
            return;
        }
        if (newSize) {
            Notify([&](IQVPhoneNotic& n) { n.OnVideoSizeNotic(newSize->width, newSize->height); });
        }

        if (videoDecoder_) videoDecoder_->uninit();
        videoDecoder_.reset();
        if (pictureOutput_) pictureOutput_->uninit();
        pictureOutput_.reset();
        if (!restart) {
            ReleaseSoundDecoder();
            StopSoundOutput();
            break;
        }
    }

    queue_.Clear();
    queue_.ClearPools();
    HANDSET_LOG(kLogTrace, "DecodeThread Stop");
    decodeStarted_ = false;
}

void CQVPhoneControl::ReleaseParked() {
    if (!parked_) return;
    parked_ = false;
    if (videoDecoder_) videoDecoder_->uninit();
    videoDecoder_.reset();
    if (pictureOutput_) pictureOutput_->uninit();
    pictureOutput_.reset();
    ReleaseSoundDecoder();
    StopSoundOutput();
    queue_.ClearPools();
}

void CQVPhoneControl::ReleaseParkedVideo(uint64_t park) {
    std::lock_guard lock(threadMu_);
    // A run asked for and not started while the phone is in use: the thread is gone or
    // finishing its park. Resumed, stopped or parked again since: nothing to do.
    if (!decodePending_.load() || state_.load() != kReady) return;
    if (decodeThread_.joinable()) decodeThread_.join();
    if (!parked_ || parks_ != park || !videoDecoder_) return;
    videoDecoder_->uninit();
    videoDecoder_.reset();
    if (pictureOutput_) pictureOutput_->uninit();
    pictureOutput_.reset();
    std::vector<uint8_t>().swap(frameBuffer_);  // `= {}` would keep its storage
    // Its sound decoder too: after a pause this long the next sound starts afresh anyway.
    ReleaseSoundDecoder();
    HANDSET_LOG(kLogTrace, "DecodeThread Park: video decoder given back");
}

bool CQVPhoneControl::InitVideoDecode(const OutSettings& out) {
    const auto video = Video();
    if (!video) {
        HANDSET_LOG(kLogError, "OutParam or VideoParam is nullptr");
        return false;
    }
    const bool hardware = out.decodeMode == kDecodeHardware;
    int type = 0;
    if (video->format == QV_VIDEO_FORMAT_H264) {
        type = hardware ? kCodecH264HardwareDecoder : kCodecH264Decoder;
    } else if (video->format == QV_VIDEO_FORMAT_H265) {
        type = hardware ? kCodecH265HardwareDecoder : kCodecH265Decoder;
    } else {
        HANDSET_LOG(kLogError, "InitVideoDecode Unknow VideoFormat[%d]", video->format);
        return false;
    }
    if (!videoDecoder_ && backends_.codecs) videoDecoder_ = backends_.codecs(type);

    CVideoCodecParam param;
    param.pixelFormat = out.showMode ? (hardware ? kPixelHardware : kPixelI420) : out.outPixelFormat;
    {
        std::lock_guard lock(showSizeMu_);
        if (showSize_.width != 0 && showSize_.height != 0) {
            param.width = showSize_.width;
            param.height = showSize_.height;
        }
        showSizeChanged_ = false;
    }
    param.lowDelay = 1;
    // A large stream (a phone window's; previews stream small) may come in several slices a
    // picture: decoded side by side, its pictures reach the screen sooner. Small ones keep one
    // thread each, as a page of previews has many.
    param.sliceThreads = int64_t{video->width} * video->height >= kSliceThreadsFromArea ? kSliceThreads : 1;
    if (!videoDecoder_ || videoDecoder_->init(type, &param) != 0) {
        HANDSET_LOG(kLogError, "VideoCodec Init failed; UnInit handset!");
        videoDecoder_.reset();
        RaiseStatus(QV_VIDEO_DECODE_INIT_FAILED);
        return false;
    }
    return true;
}

void CQVPhoneControl::ReleaseSoundDecoder() {
    if (audioDecoder_) audioDecoder_->uninit();
    audioDecoder_.reset();
    audioDecodeTried_ = false;  // the next sound taken makes a new one
}

void CQVPhoneControl::InitAudioDecode() {
    audioDecodeTried_ = true;
    const auto audio = Audio();
    if (!audio) {
        HANDSET_LOG(kLogError, "AudioParam is nullptr");
        return;
    }
    if (!audioDecoder_ && backends_.codecs) audioDecoder_ = backends_.codecs(kCodecAudioDecoder);
    CAudioCodecParam param;
    param.inSampleRate = audio->sampleRate;
    param.outSampleRate = audio->sampleRate;
    param.inChannels = audio->channels;
    param.outChannels = audio->channels;
    param.bitsPerSample = 0;
    param.bitrate = 0;
    param.inSampleFormat = -1;
    param.outSampleFormat = kSampleFloat;
    if (!audioDecoder_ || audioDecoder_->init(kCodecAudioDecoder, &param) != 0) {
        HANDSET_LOG(kLogError, "AudioCodec Init failed");
        audioDecoder_.reset();
        RaiseStatus(QV_AUDIO_DECODE_INIT_FAILED);
    }
}

bool CQVPhoneControl::StartVideoPlay(const OutSettings& out) {
    const auto video = Video();
    if (!video) {
        HANDSET_LOG(kLogError, "VideoParam or OutParam is nullptr");
        return false;
    }
    if (pictureOutput_) return true;
    if (backends_.pictureOutput) pictureOutput_ = backends_.pictureOutput();
    const int format = out.decodeMode == kDecodeHardware ? kPixelNV12 : kPixelI420;
    if (!pictureOutput_ || pictureOutput_->start(format, window_.load(), video->width, video->height) != 0) {
        HANDSET_LOG(kLogError, "Video start play failed");
        pictureOutput_.reset();
        RaiseStatus(QV_VIDEO_PLAY_START_FAILED);
        return false;
    }
    return true;
}

void CQVPhoneControl::InitAudioPlay(const OutSettings& out) {
    const auto audio = Audio();
    if (!audio) {
        HANDSET_LOG(kLogError, "AudioParam or OutParam is nullptr");
        return;
    }
    if (soundOutput_) return;
    const auto now = backends_.clock ? backends_.clock() : std::chrono::steady_clock::now();
    if (soundOutputFailed_ && now < soundRetryAt_) return;
    if (backends_.soundOutput) soundOutput_ = backends_.soundOutput();
    if (!soundOutput_ ||
        soundOutput_->init(audio->channels, 1920, audio->sampleRate, 5, out.audioPlayArg1, out.audioPlayArg2) != 0) {
        HANDSET_LOG(kLogError, "AudioPlay Init failed");
        soundOutput_.reset();
        soundRetryPause_ = soundOutputFailed_
                               ? std::min<std::chrono::milliseconds>(soundRetryPause_ * 2, kSoundRetryMost)
                               : std::chrono::milliseconds(kSoundRetryFirst);
        soundRetryAt_ = now + soundRetryPause_;
        if (!soundOutputFailed_) RaiseStatus(QV_AUDIO_PLAY_START_FAILED);
        soundOutputFailed_ = true;
        return;
    }
    soundOutputFailed_ = false;
    soundOutput_->start();
}

void CQVPhoneControl::StopSoundOutput() {
    if (soundOutput_) soundOutput_->stop();
    soundOutput_.reset();
}

std::optional<CVideoSize> CQVPhoneControl::TestSizeChange(const Buff& buff) {
    int format = 0;
    {
        std::lock_guard lock(videoMu_);
        if (!videoParam_) return std::nullopt;
        format = videoParam_->format;
    }
    const auto size = AnnouncedSize(format, buff.data.data(), buff.data.size());
    // Sizes the video record cannot hold, or no sane stream has, are no change.
    if (!size || size->width < 16 || size->height < 16 || size->width > 8192 || size->height > 8192)
        return std::nullopt;
    std::lock_guard lock(videoMu_);
    if (!videoParam_ || (videoParam_->width == size->width && videoParam_->height == size->height)) return std::nullopt;
    HANDSET_LOG(kLogInfo, "video change size[%d*%d]-->[%d*%d]", videoParam_->width, videoParam_->height, size->width,
                size->height);
    videoParam_->width = static_cast<uint16_t>(size->width);
    videoParam_->height = static_cast<uint16_t>(size->height);
    return size;
}

void CQVPhoneControl::DecodeBatch(std::vector<std::shared_ptr<Buff>>& batch, const OutSettings& out) {
    for (auto& buff : batch) {
        if (!stop_.load()) {
            if (buff->type == Buff::kSound) {
                DecodeSound(*buff, out);
            } else {
                DecodeVideo(*buff, out);
            }
        }
        queue_.GiveBack(std::move(buff));
    }
    batch.clear();
}

void CQVPhoneControl::DecodeVideo(const Buff& buff, const OutSettings& out) {
    if (!videoDecoder_) return;
    if (awaitKey_) {
        if (buff.type != Buff::kVideoKey) return;
        awaitKey_ = false;
    }
    if (showSizeChanged_.exchange(false)) {
        CVideoSize size;
        {
            std::lock_guard lock(showSizeMu_);
            size = showSize_;
        }
        videoDecoder_->setOutputSize(&size);
    }
    CVideoDecodeOutParam pictures;
    if (videoDecoder_->decode(buff.data.data(), int(buff.data.size()), &pictures) < 0) return;
    // The decoder runs without reordering delay, so what comes out belongs to this packet.
    QvFrameTime time;
    time.captureUs = buff.captureUs;
    time.sequence = buff.sequence;
    time.receivedUs = buff.receivedUs;
    time.decodedUs = QvWallClockUs();

    if (!out.showMode) {
        auto notic = Notic();
        if (!notic) return;
        const int size = ICodecInterface::ImageGetBufferSize(out.outPixelFormat, pictures.width, pictures.height);
        if (size <= 0) return;
        for (int i = 0; i < pictures.count; ++i) {
            // A program that keeps BGRA pictures in its own buffers has this one written
            // straight into one of them: the SDK's buffer would be one more copy of it.
            if (out.outPixelFormat == kPixelBGRA &&
                notic->OnTimedVideoPictureNotic(PendingPicture(pictures, i), time)) {
                // Turned down only until the program's view had its size: the library's
                // buffer of that first picture would otherwise stay for the session.
                if (frameBuffer_.capacity() != 0) std::vector<uint8_t>().swap(frameBuffer_);
                continue;
            }
            frameBuffer_.resize(size_t(size));
            const int copied = ICodecInterface::ImageCopyToBuffer(frameBuffer_.data(), size, &pictures, i);
            if (copied != size) {
                HANDSET_LOG(kLogError, "ImageCopyToBuffer get[%d]; bufsize[%d]", copied, size);
                continue;
            }
            notic->OnTimedVideoFrameNotic(pictures.width, pictures.height,
                                          reinterpret_cast<const char*>(frameBuffer_.data()), size, time);
        }
        return;
    }
    if (!pictureOutput_) return;
    for (int i = 0; i < pictures.count; ++i) {
        framesink::RECT rect;
        int rotation = 0;
        {
            std::lock_guard lock(showMu_);
            rect = viewRect_;
            rotation = rotation_;
        }
        pictureOutput_->draw(pictures.pictures[i].data, pictures.pictures[i].linesize, 4, &rect, rotation);
    }
}

void CQVPhoneControl::DecodeSound(const Buff& buff, const OutSettings& out) {
    if (!soundOutput_ && out.playAudio && !out.audioOff.load()) InitAudioPlay(out);
    // Sound the library would play with no output to play it on is not decoded at all.
    if (out.playAudio && !soundOutput_) return;
    if (!audioDecoder_ && !audioDecodeTried_) InitAudioDecode();
    if (!audioDecoder_) return;
    auto sound = std::make_shared<CAudioDecodeOutParam>();
    if (audioDecoder_->decode(buff.data.data(), int(buff.data.size()), sound.get()) < 0) return;
    if (out.playAudio) {
        if (soundOutput_) soundOutput_->play(std::move(sound));
        return;
    }
    auto notic = Notic();
    const auto audio = Audio();
    if (!notic || !audio) return;
    for (int i = 0; i < sound->count; ++i) {
        notic->OnAudioFrameNotic(kSampleFloat, audio->sampleRate, audio->channels,
                                 reinterpret_cast<const char*>(sound->blocks[i].data), sound->blocks[i].size);
    }
}

}  // namespace handset
