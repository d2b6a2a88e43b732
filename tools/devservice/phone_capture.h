#pragma once

// What the emulated phone makes of the client's camera and microphone streams: it decodes
// them as a phone would and keeps what tests ask about.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace devservice {

struct PhoneInput;

struct PhoneCameraCapture {
    int openings = 0;  // out_camera opens sent to the instance
    bool open = false;
    std::vector<int> heads_per_opening;  // in_camera_head_req received in each opening
    int heads_while_closed = 0;
    int data_while_closed = 0;                            // in_camera_data outside an opening
    int head_codec = 0, head_width = 0, head_height = 0;  // of the last head
    int pictures = 0;                                     // data packets that decoded to a picture
    int undecodable = 0;                                  // data packets that did not
    int width = 0, height = 0;                            // of the last picture
    // Which corners of the last picture are bright, sampled an eighth in from each: top-left,
    // top-right, bottom-left, bottom-right, 'X' bright and '.' dark.
    std::string corners;
};

struct PhoneMicCapture {
    int openings = 0;
    bool open = false;
    std::vector<int> heads_per_opening;
    int heads_while_closed = 0;
    int data_while_closed = 0;
    int head_format = 0, head_rate = 0, head_channels = 0;  // of the last head
    int packets = 0;                                        // data packets that decoded as Opus
    int undecodable = 0;
    int rate = 0, channels = 0;  // of the last decoded packet
    int samples = 0;             // per channel in the last decoded packet
};

struct PhoneCapture {
    PhoneCameraCapture camera;
    PhoneMicCapture mic;
};

namespace phone {

// One instance's capture streams; thread-safe.
class CaptureDecoder {
public:
    CaptureDecoder();
    ~CaptureDecoder();
    CaptureDecoder(const CaptureDecoder&) = delete;
    CaptureDecoder& operator=(const CaptureDecoder&) = delete;

    // The phone opened or closed its camera or microphone.
    void CameraOpened(bool open);
    void MicOpened(bool open);
    // A message of the client's: heads and data of both streams are taken, others ignored.
    void Take(const PhoneInput& in);
    PhoneCapture report() const;

private:
    struct Decoder;
    void TakeCamera(const PhoneInput& in);
    void TakeMic(const PhoneInput& in);

    mutable std::mutex mu_;
    PhoneCapture report_;
    std::unique_ptr<Decoder> video_;  // made at each camera head
    std::unique_ptr<Decoder> audio_;  // made at each microphone head
};

}  // namespace phone
}  // namespace devservice
