#include "phone_control.h"

// Input to the phone. Only play control is wired so far (it also switches the sound the
// decode thread plays); touches, keys, text, sensors and capture are refused until the
// input layer that maps them is in place.
namespace handset {

int CQVPhoneControl::SendPlayControl(bool play, bool audio) {
    if (state_.load() != kReady || !playing_.load()) return -1;
    auto corelink = Corelink();
    if (!corelink) return -1;
    if (play != lastPlay_.load()) {
        if (corelink->SendPlayControlReq(play, true) != 0) return -1;
        lastPlay_ = play;
    }
    if (auto out = Out()) out->audioOff = !audio;
    return 0;
}

int CQVPhoneControl::SetVideoCapture(std::shared_ptr<capture::ICaptureInterface>, const capture::CameraEncodeParam*) {
    return -1;
}
int CQVPhoneControl::SetAudioCapture(std::shared_ptr<capture::ICaptureInterface>) { return -1; }
int CQVPhoneControl::SendTouch(int, int*, int*, int) { return -1; }
int CQVPhoneControl::SendRawTouch(int, int*, int*, int) { return -1; }
void CQVPhoneControl::MapTouchPoints(int, int*, int*, int*) {}
int CQVPhoneControl::SendKey(bool, int) { return -1; }
int CQVPhoneControl::SendImeInput(unsigned, uintptr_t, intptr_t, char*, unsigned) { return -1; }
int CQVPhoneControl::SendControlKey(int) { return -1; }
int CQVPhoneControl::SendVolume(bool) { return -1; }
int CQVPhoneControl::SendLocation(float, float, float, float, float, float, float, float) { return -1; }
int CQVPhoneControl::SendSensor(int, float, float, float) { return -1; }
int CQVPhoneControl::SendMsgTrans(const char*, const char*) { return -1; }
int CQVPhoneControl::SendCopyString(const char*) { return -1; }
int CQVPhoneControl::SendInputString(const char*) { return -1; }
int CQVPhoneControl::SetVideoParam(int, int, int, int) { return -1; }
int CQVPhoneControl::SetRotation(int) { return -1; }
int CQVPhoneControl::SetInputMode(int) { return -1; }
int CQVPhoneControl::ChangeIsp(int) { return -1; }

}  // namespace handset
