#include "wirelane/ws_manager.h"

#include <skysdk/state_word.h>

#include <map>
#include <mutex>
#include <string>

#include "ws_control.h"
#include "ws_frame.h"
#include "ws_log.h"
#include "ws_messages.h"

namespace wirelane {
namespace {

using skysdk::LifeState;

// The process-wide CA setting; read when a manager starts its service.
struct CaSetting {
    std::mutex mu;
    std::string path;
};

CaSetting& Ca() {
    static auto* setting = new CaSetting;
    return *setting;
}

std::string CaPath() {
    std::lock_guard l(Ca().mu);
    return Ca().path;
}

class CWSManager final : public IWSManagerInterface {
public:
    CWSManager() = default;
    virtual ~CWSManager() {
        Stop();
        std::lock_guard l(mu_);
        connections_.clear();
        service_.reset();
    }

    int Start(unsigned count) override {
        if (!state_.Move(LifeState::kIdle, LifeState::kInitialising)) return -1;
        if (!service_) {
            sockline::ServiceOptions options;
            options.caFile = CaPath();
            service_ = sockline::ISockline::Create(count, options);
        }
        if (service_->Start() == 0) {
            state_.Set(LifeState::kReady);
            return 0;
        }
        // The manager stays in its starting state and refuses everything from now on.
        SKYSDK_LOG(kLogTag, 60, "Start sockline failed");
        service_.reset();
        return -1;
    }

    std::shared_ptr<IWirelane> AddWirelane(const char* user, const char* url,
                                           const WSSessionInfo* session, const WSVideoParam* video,
                                           const WSAudioParam* audio, const WSSystemParam* system,
                                           std::shared_ptr<IWirelaneNotic> notic,
                                           void* userData) override {
        if (!state_.Is(LifeState::kReady)) {
            SKYSDK_LOG(kLogTag, 60, "%s failed: WS Manager do not started", "wirelane::CWSManager::AddWirelane");
            return nullptr;
        }
        auto control = std::make_shared<CWSControl>(service_);
        if (control->WSConnect(user, url, session, video, audio, system, std::move(notic),
                               userData) != 0) {
            SKYSDK_LOG(kLogTag, 60, "wirelane init failed");
            return nullptr;
        }
        std::lock_guard l(mu_);
        connections_[control.get()] = control;
        return control;
    }

    void DelWirelane(std::shared_ptr<IWirelane> wirelane) override {
        if (!state_.Is(LifeState::kReady)) {
            SKYSDK_LOG(kLogTag, 60, "%s failed: WS Manager do not started", "wirelane::CWSManager::DelWirelane");
            return;
        }
        if (auto control = std::dynamic_pointer_cast<CWSControl>(wirelane)) control->UnInit();
        std::lock_guard l(mu_);
        connections_.erase(wirelane.get());
    }

    size_t GetWirelaneCount() override {
        std::lock_guard l(mu_);
        return connections_.size();
    }

    void Stop() override {
        if (!state_.Move(LifeState::kReady, LifeState::kStopping)) return;
        {
            std::lock_guard l(mu_);
            for (auto& [key, control] : connections_) control->UnInit();
            connections_.clear();
        }
        service_->Stop();
        state_.Set(LifeState::kIdle);
        SKYSDK_LOG(kLogTag, 0, "ws manager stoped");
    }

private:
    // Written only while the state word keeps other calls out.
    std::shared_ptr<sockline::ISockline> service_;
    skysdk::StateWord state_;
    std::mutex mu_;
    std::map<IWirelane*, std::shared_ptr<CWSControl>> connections_;
};

// Builds one table with build(fbb) and writes its frame into the caller's buffer.
template <class Build>
int PackTable(char* buf, int capacity, WSMessageType type, Build&& build) {
    if (!buf || capacity < 0) return -1;
    Fbb fbb(kBuilderInitialSize);
    build(fbb);
    return WriteFrame(buf, static_cast<size_t>(capacity), static_cast<uint32_t>(type),
                      fbb.GetBufferPointer(), fbb.GetSize());
}

int PackRaw(char* buf, int capacity, WSMessageType type, const char* data, size_t size) {
    if (!buf || capacity < 0 || (!data && size)) return -1;
    return WriteFrame(buf, static_cast<size_t>(capacity), static_cast<uint32_t>(type), data, size);
}

}  // namespace

std::shared_ptr<IWSManagerInterface> IWSManagerInterface::Create() {
    return std::make_shared<CWSManager>();
}

void IWSManagerInterface::SetCaPath(const char* caPath) {
    std::lock_guard l(Ca().mu);
    Ca().path = caPath ? caPath : "";
}

int IWSProtoInterface::PackInKeyboardReq(char* buf, int capacity, char key, bool down) {
    return PackTable(buf, capacity, WSMessageType::in_keyboard_req,
                     [&](Fbb& f) { BuildInKeyboardReq(f, static_cast<int8_t>(key), down); });
}

int IWSProtoInterface::PackInTouchReq(char* buf, int capacity, int count, int action, int* xs,
                                      int* ys) {
    if (count > 0 && (!xs || !ys)) return -1;
    // Points take 8 bytes each: refuse before building what cannot fit.
    if (count > 0 && static_cast<int64_t>(count) * 8 > capacity) return -1;
    return PackTable(buf, capacity, WSMessageType::in_touch_req,
                     [&](Fbb& f) { BuildInTouchReq(f, static_cast<int8_t>(action), xs, ys, count); });
}

int IWSProtoInterface::PackInSensorReq(char* buf, int capacity, int type, float x, float y,
                                       float z) {
    return PackTable(buf, capacity, WSMessageType::in_sensor_req,
                     [&](Fbb& f) { BuildInSensorReq(f, type, x, y, z); });
}

int IWSProtoInterface::PackInLocationReq(char* buf, int capacity, float v1, float v2, float v3,
                                         float v4, float v5, float v6, float v7, float v8) {
    const float values[8] = {v1, v2, v3, v4, v5, v6, v7, v8};
    return PackTable(buf, capacity, WSMessageType::in_location_req,
                     [&](Fbb& f) { BuildInLocationReq(f, values); });
}

int IWSProtoInterface::PackInCopyReq(char* buf, int capacity, const char* text) {
    return PackTable(buf, capacity, WSMessageType::in_copy_req,
                     [&](Fbb& f) { BuildInTextReq(f, text); });
}

int IWSProtoInterface::PackInStringReq(char* buf, int capacity, const char* text) {
    return PackTable(buf, capacity, WSMessageType::in_string_req,
                     [&](Fbb& f) { BuildInTextReq(f, text); });
}

int IWSProtoInterface::PackInMicHeadReq(char* buf, int capacity, int codec, int samplerate,
                                        int channel) {
    return PackTable(buf, capacity, WSMessageType::in_mic_head_req,
                     [&](Fbb& f) { BuildInMicHeadReq(f, codec, samplerate, channel); });
}

int IWSProtoInterface::PackInMicData(char* buf, int capacity, const char* data, size_t size) {
    return PackRaw(buf, capacity, WSMessageType::in_mic_data, data, size);
}

int IWSProtoInterface::PackInCameraHeadReq(char* buf, int capacity, int codec, int value1,
                                           int value2, const char* config, int configLength) {
    if (configLength < 0 || (!config && configLength > 0) || configLength > capacity) return -1;
    return PackTable(buf, capacity, WSMessageType::in_camera_head_req, [&](Fbb& f) {
        BuildInCameraHeadReq(f, codec, value1, value2, config, static_cast<size_t>(configLength));
    });
}

int IWSProtoInterface::PackInCameraData(char* buf, int capacity, const char* data, size_t size) {
    return PackRaw(buf, capacity, WSMessageType::in_camera_data, data, size);
}

int IWSProtoInterface::PackSetRotation(char* buf, int capacity, int value1, int value2,
                                       int64_t time) {
    return PackTable(buf, capacity, WSMessageType::set_rotation_req,
                     [&](Fbb& f) { BuildSetRotationReq(f, value1, value2, time); });
}

int IWSProtoInterface::PackDummy(char* buf, int capacity) {
    static const char kDummy = '1';
    return PackRaw(buf, capacity, WSMessageType::dummy, &kDummy, 1);
}

uint32_t IWSProtoInterface::GetSendDataBuffHeadLen() { return SendHeadLen(); }

}  // namespace wirelane
