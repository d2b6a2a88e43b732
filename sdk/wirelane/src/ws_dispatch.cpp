// CWSControl's dispatch table: each message type the phone sends, its reader, and what
// the control channel or its listener does with it.
#include <algorithm>

#include "ws_clock.h"
#include "ws_control.h"
#include "ws_frame.h"
#include "ws_log.h"

namespace wirelane {
namespace {

uint16_t ToU16(int v) { return static_cast<uint16_t>(std::clamp(v, 0, 65535)); }

}  // namespace

void CWSControl::Dispatch(uint32_t type, const char* p, size_t n) {
    // Pictures and sound are nearly every message (a paused phone's sound many times a second
    // on every channel): they need the listener only, not the whole snapshot with its copy of
    // the user's name for the log.
    if (type == static_cast<uint32_t>(WSMessageType::video_data) ||
        type == static_cast<uint32_t>(WSMessageType::audio_data)) {
        std::shared_ptr<IWirelaneNotic> notic;
        void* ud;
        {
            std::lock_guard l(mu_);
            notic = notic_;
            ud = userData_;
        }
        if (!notic) return;
        if (type == static_cast<uint32_t>(WSMessageType::audio_data)) {
            if (n >= 2) notic->OnAudioData(p, static_cast<int>(n), ud);
            return;
        }
        VideoFrameView v;
        if (SplitVideoFrame(p, n, &v)) notic->OnVideoData(v.first, v.second, v.data, static_cast<int>(v.length), ud);
        return;
    }
    const Snapshot s = Snap();
    const char* u = s.user.c_str();
    IWirelaneNotic* cb = s.notic.get();
    void* ud = s.userData;
    auto malformed = [&] { SKYSDK_LOG(kLogTag, 40, "User[%s] malformed payload of type %u dropped", u, type); };

    switch (static_cast<WSMessageType>(type)) {
        case WSMessageType::auth_res: {
            auto r = ReadAuthRes(p, n);
            if (!r) return malformed();
            SKYSDK_LOG(kLogTag, 20, "User[%s], unpack_auth_res, code[%d], hubVersion[%s], codecs[%s]", u, r->code,
                   r->hubVersion.c_str(), r->codecs.c_str());
            return DealAuthRes(*r, s);
        }
        case WSMessageType::play_res: {
            auto r = ReadPlayRes(p, n);
            if (!r) return malformed();
            SKYSDK_LOG(kLogTag, 20,
                   "User[%s], unpack_play_res, code:[%d], vCodec:[%d], bitrate:[%d], fps:[%d], "
                   "w:[%d], h:[%d], aCodec:[%d], samplerate:[%d], channel:[%d]",
                   u, r->code, r->vCodec, r->bitrate, r->fps, r->w, r->h, r->aCodec, r->samplerate,
                   r->channel);
            return DealPlayRes(*r, s);
        }
        case WSMessageType::offer_res: {
            auto r = ReadOfferRes(p, n);
            if (!r) return malformed();
            SKYSDK_LOG(kLogTag, 20, "User[%s], unpack_offer_res, code:[%d], offer:[%s]", u, r->code, r->offer.c_str());
            if (cb) cb->OnOfferRes(r->code, r->msg.c_str(), r->offer.c_str(), ud);
            return;
        }
        case WSMessageType::answer_res: {
            auto r = ReadAnswerRes(p, n);
            if (!r) return malformed();
            SKYSDK_LOG(kLogTag, 20, "User[%s], unpack_answer_res, code:[%d], message:[%s]", u, r->code,
                   r->message.c_str());
            if (cb) cb->OnAnswerRes(r->code, r->message.c_str(), ud);
            return;
        }
        case WSMessageType::candidate_req: {
            auto r = ReadCandidateReq(p, n);
            if (!r) return malformed();
            SKYSDK_LOG(kLogTag, 20, "User[%s], unpack_candidate_req mlineindex:[%d] mid:[%s] candidate:[%s]", u,
                   r->mlineindex, r->mid.c_str(), r->candidate.c_str());
            if (cb) cb->OnCandidateReq(r->mlineindex, r->mid.c_str(), r->candidate.c_str(), ud);
            return;
        }
        case WSMessageType::candidate_res: {
            auto r = ReadCandidateRes(p, n);
            if (!r) return malformed();
            SKYSDK_LOG(kLogTag, 20, "User[%s], unpack_candidate_res, code:[%d], message:[%s]", u, r->code,
                   r->message.c_str());
            if (cb) cb->OnCandidateRes(r->code, r->message.c_str(), ud);
            return;
        }
        case WSMessageType::error: {
            auto r = ReadError(p, n);
            if (!r) return malformed();
            SKYSDK_LOG(kLogTag, 20, "User[%s] unpack_error, code[%d] msg[%s]; disconnect!", u, r->code, r->msg.c_str());
            return OnRecvError(r->code, r->msg, s);
        }
        case WSMessageType::app_res: {
            auto r = ReadAppRes(p, n);
            if (!r) return malformed();
            SKYSDK_LOG(kLogTag, 20, "User[%s] unpack_app_res, code[%d], msg[%s] appName[%s]", u, r->code,
                   r->msg.c_str(), r->appName.c_str());
            return;
        }
        case WSMessageType::avconf_res: {
            auto r = ReadAvConfRes(p, n);
            if (!r) return malformed();
            SKYSDK_LOG(kLogTag, 20,
                   "User[%s] unpack_avconf_res, code[%d], msg[%s] fps[%d] bitrate[%d] width[%d] "
                   "height[%d]",
                   u, r->code, r->msg.c_str(), r->fps, r->bitrate, r->width, r->height);
            if (r->code == 0) {
                // The next play request asks for what the phone settled on.
                std::lock_guard l(mu_);
                video_.fps = ToU16(r->fps);
                video_.bitrate = r->bitrate;
                video_.width = ToU16(r->width);
                video_.height = ToU16(r->height);
            }
            if (cb) cb->OnAvConfRes(r->code, r->msg.c_str(), r->fps, r->bitrate, r->width, r->height, ud);
            return;
        }
        case WSMessageType::avplay_res: {
            auto r = ReadAvPlayRes(p, n);
            if (!r) return malformed();
            SKYSDK_LOG(kLogTag, 20, "User[%s] unpack_avplay_res, code[%d], msg[%s]", u, r->code, r->message.c_str());
            if (cb) cb->OnAvPlayRes(r->code, r->message.c_str(), ud);
            return;
        }
        case WSMessageType::msgtrans_req: {
            auto r = ReadMsgTransReq(p, n);
            if (!r) return malformed();
            SKYSDK_LOG(kLogTag, 20, "User[%s] unpack_msgtrans_req, service[%s], msg[%s]", u, r->service.c_str(),
                   r->msg.c_str());
            if (cb) cb->OnMsgTransReq(r->service.c_str(), r->msg.c_str(), ud);
            return;
        }
        case WSMessageType::msgtrans_res: {
            auto r = ReadMsgTransRes(p, n);
            if (!r) return malformed();
            SKYSDK_LOG(kLogTag, 20, "User[%s] unpack_msgtrans_res, code[%d], service[%s], msg[%s]", u, r->code,
                   r->service.c_str(), r->msg.c_str());
            if (cb) cb->OnMsgTransRes(r->code, r->service.c_str(), r->msg.c_str(), ud);
            return;
        }
        case WSMessageType::delay_req: {
            auto r = ReadDelayEcho(p, n);
            if (!r) return malformed();
            SendDelayReport(r->sendTime);
            lastEcho_ = NowMs();
            // The echo was what a paused channel read quickly for: back to its batches (the
            // report just queued awaits no answer).
            EchoCame();
            return;
        }
        case WSMessageType::delay_report:
            return;
        case WSMessageType::set_rotation_res: {
            auto r = ReadSetRotationRes(p, n);
            if (!r) return malformed();
            SKYSDK_LOG(kLogTag, 20, "User[%s] unpack_set_rotation_res, code[%d]", u, r->code);
            if (cb) cb->OnSetRotationRes(r->code, ud);
            return;
        }
        case WSMessageType::out_screen: {
            auto r = ReadOutScreen(p, n);
            if (!r) return malformed();
            SKYSDK_LOG(kLogTag, 20, "User[%s] unpack_out_screen, rotation[%d], fps[%d], bitrate[%d], width[%d], height[%d]",
                   u, r->rotation, r->fps, r->bitrate, r->width, r->height);
            if (cb) cb->OnOutScreen(r->rotation, r->fps, r->bitrate, r->width, r->height, ud);
            return;
        }
        case WSMessageType::out_copy: {
            auto r = ReadOutCopy(p, n);
            if (!r) return malformed();
            // The phone's clipboard stays out of the log: only its size is written.
            SKYSDK_LOG(kLogTag, 20, "User[%s] unpack_out_copy, data[%zu bytes]", u, r->data.size());
            if (cb) cb->OnOutCopy(r->data.c_str(), ud);
            return;
        }
        case WSMessageType::out_cloud_notify: {
            auto r = ReadOutCloudNotify(p, n);
            if (!r) return malformed();
            SKYSDK_LOG(kLogTag, 20, "User[%s] unpack_out_cloud_notify, type[%d], msg[%s]", u, r->type, r->msg.c_str());
            if (cb) cb->OnCloudNotify(r->type, r->msg.c_str(), ud);
            return;
        }
        case WSMessageType::appevent: {
            auto r = ReadAppEvent(p, n);
            if (!r) return malformed();
            SKYSDK_LOG(kLogTag, 20, "User[%s] unpack_appevent, type[%d], state[%d]", u, r->type, r->state);
            if (cb) cb->OnAppEvent(r->type, r->state != 0, ud);
            return;
        }
        case WSMessageType::out_sensor: {
            auto r = ReadOutSensor(p, n);
            if (!r) return malformed();
            SKYSDK_LOG(kLogTag, 20, "User[%s] unpack_out_sensor, type[%d], status[%d]", u, r->type, r->status);
            if (cb) cb->OnOutSensor(r->type, r->status != 0, ud);
            return;
        }
        case WSMessageType::out_mic: {
            auto r = ReadOutMic(p, n);
            if (!r) return malformed();
            SKYSDK_LOG(kLogTag, 20, "User[%s] unpack_out_mic, type[%d], status[%d], samples[%d]", u, r->type,
                   r->status, r->samples);
            if (cb) cb->OnOutMic(r->status != 0, r->samples, ud);
            return;
        }
        case WSMessageType::out_camera: {
            auto r = ReadOutCamera(p, n);
            if (!r) return malformed();
            SKYSDK_LOG(kLogTag, 20, "User[%s] unpack_out_camera, type[%d], status[%d], width[%d], height[%d]", u,
                   r->type, r->status, r->width, r->height);
            if (cb) cb->OnOutCamera(r->type, r->status != 0, r->width, r->height, ud);
            return;
        }
        case WSMessageType::cursor: {
            auto r = ReadCursor(p, n);
            if (!r) return malformed();
            SKYSDK_LOG(kLogTag, 20, "User[%s] unpack_cursor, state[%d]", u, r->state);
            if (cb) cb->OnCursor(r->state == 1, ud);
            return;
        }
        default:
            SKYSDK_LOG(kLogTag, 40, "unknow type:%d", static_cast<int>(type));
            return;
    }
}

}  // namespace wirelane
