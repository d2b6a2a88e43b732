#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "wirelane_generated.h"
#include "ws_frame.h"
#include "ws_messages.h"

namespace wirelane {
namespace {

using Bytes = std::vector<uint8_t>;

// Whether a table carries a field on the wire (as opposed to reading as its default).
bool Written(const void* table, flatbuffers::voffset_t field) {
    return reinterpret_cast<const flatbuffers::Table*>(table)->CheckField(field);
}

// The whole frame of a built table, as it goes on the wire.
Bytes Frame(WSMessageType type, const Fbb& fbb) {
    Bytes out(kFrameHeadLen + fbb.GetSize());
    int n = WriteFrame(reinterpret_cast<char*>(out.data()), out.size(), static_cast<uint32_t>(type),
                       fbb.GetBufferPointer(), fbb.GetSize());
    EXPECT_EQ(n, static_cast<int>(out.size()));
    return out;
}

struct GoldenCase {
    const char* name;
    WSMessageType type;
    void (*build)(Fbb&);
    Bytes payload;
};

const GoldenCase kGolden[] = {
    // A key press writes only the key: `down` defaults to true.
    {"key press", WSMessageType::in_keyboard_req,
     [](Fbb& f) { BuildInKeyboardReq(f, 0x41, true); },
     {0x0C, 0, 0, 0,                          // root offset
      0, 0,                                   // padding
      0x06, 0, 0x08, 0, 0x07, 0,              // vtable: 6 bytes, table 8, key at 7
      0x06, 0, 0, 0, 0, 0, 0, 0x41}},         // table: vtable at -6, key
    // A release also writes down = false; time 0 is never written.
    {"key release", WSMessageType::in_keyboard_req,
     [](Fbb& f) { BuildInKeyboardReq(f, 0x41, false); },
     {0x0C, 0, 0, 0,
      0x08, 0, 0x08, 0, 0x06, 0, 0x07, 0,     // key at 6, down at 7
      0x08, 0, 0, 0, 0, 0, 0x41, 0x00}},
    // No points: no vector at all, only the action.
    {"touch without points", WSMessageType::in_touch_req,
     [](Fbb& f) { BuildInTouchReq(f, 1, nullptr, nullptr, 0); },
     {0x0C, 0, 0, 0, 0, 0, 0x06, 0, 0x08, 0, 0x07, 0, 0x06, 0, 0, 0, 0, 0, 0, 0x01}},
    // Points are 4-byte aligned structs with no padding before them, as flatc lays
    // out the same table from {"action": 1, "points": [{"x": 100, "y": 200}, {"x": -1, "y": 65536}]}.
    {"touch with points", WSMessageType::in_touch_req,
     [](Fbb& f) {
         const int xs[] = {100, -1};
         const int ys[] = {200, 65536};
         BuildInTouchReq(f, 1, xs, ys, 2);
     },
     {0x0C, 0, 0, 0,                                  // root offset
      0x08, 0, 0x0C, 0, 0x07, 0, 0x08, 0,             // vtable: 8 bytes, table 12, action at 7, points at 8
      0x08, 0, 0, 0, 0, 0, 0, 0x01,                   // table: vtable at -8, action
      0x04, 0, 0, 0,                                  // points -> +4
      0x02, 0, 0, 0,                                  // two points
      0x64, 0, 0, 0, 0xC8, 0, 0, 0,                   // (100, 200)
      0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},  // (-1, 65536)
    // Both true (the defaults): only sessionId and time are written.
    {"play control defaults", WSMessageType::play_control_req,
     [](Fbb& f) { BuildPlayControlReq(f, true, true, "ab", 0x0102030405060708); },
     {0x10, 0, 0, 0,
      0x0C, 0, 0x10, 0, 0, 0, 0, 0, 0x04, 0, 0x08, 0,   // audio and video absent
      0x0C, 0, 0, 0, 0x0C, 0, 0, 0,                     // vtable at -12, sessionId -> +12
      0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,   // time
      0x02, 0, 0, 0, 'a', 'b', 0, 0}},
    {"play control both off", WSMessageType::play_control_req,
     [](Fbb& f) { BuildPlayControlReq(f, false, false, "ab", 0x0102030405060708); },
     {0x14, 0, 0, 0, 0, 0, 0, 0,
      0x0C, 0, 0x14, 0, 0x06, 0, 0x07, 0, 0x08, 0, 0x0C, 0,
      0x0C, 0, 0, 0, 0, 0, 0x00, 0x00, 0x0C, 0, 0, 0,
      0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,
      0x02, 0, 0, 0, 'a', 'b', 0, 0}},
    // A null text writes a table with no fields at all.
    {"string from null", WSMessageType::in_string_req,
     [](Fbb& f) { BuildInTextReq(f, nullptr); },
     {0x08, 0, 0, 0, 0x04, 0, 0x04, 0, 0x04, 0, 0, 0}},
};

TEST(FrameGolden, TablesWriteExactlyTheExpectedBytes) {
    for (const auto& c : kGolden) {
        SCOPED_TRACE(c.name);
        Fbb fbb(kBuilderInitialSize);
        c.build(fbb);
        Bytes frame = Frame(c.type, fbb);
        auto type = static_cast<uint32_t>(c.type);
        Bytes head = {uint8_t(type >> 24), uint8_t(type >> 16), uint8_t(type >> 8), uint8_t(type),
                      0, 0, uint8_t(c.payload.size() >> 8), uint8_t(c.payload.size())};
        EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 8), head);
        EXPECT_EQ(Bytes(frame.begin() + 8, frame.end()), c.payload);
    }
}

TEST(FrameGolden, RawFramesAndCapacity) {
    char buf[16] = {};
    const char one = '1';
    EXPECT_EQ(WriteFrame(buf, 8, static_cast<uint32_t>(WSMessageType::dummy), &one, 1), -1);
    EXPECT_EQ(WriteFrame(buf, 9, static_cast<uint32_t>(WSMessageType::dummy), &one, 1), 9);
    const unsigned char dummy[] = {0x00, 0x00, 0x0F, 0x9F, 0x00, 0x00, 0x00, 0x01, 0x31};
    EXPECT_EQ(std::memcmp(buf, dummy, sizeof(dummy)), 0);

    auto send = MakeSendBuffer(16, static_cast<uint32_t>(WSMessageType::in_mic_data), "xyz", 3);
    ASSERT_TRUE(send);
    ASSERT_EQ(send->size(), 16u + 8 + 3);
    const unsigned char mic[] = {0x00, 0x00, 0x0B, 0xC3, 0, 0, 0, 3, 'x', 'y', 'z'};
    EXPECT_EQ(std::memcmp(send->data() + 16, mic, sizeof(mic)), 0);
}

TEST(FrameParse, HeadMustMatchTheMessage) {
    const unsigned char ok[] = {0, 0, 0x0F, 0xA0, 0, 0, 0, 2, 0xAA, 0xBB};
    FrameView v;
    ASSERT_EQ(ParseFrame(reinterpret_cast<const char*>(ok), sizeof(ok), &v), FrameParse::kOk);
    EXPECT_EQ(v.type, 4000u);
    EXPECT_EQ(v.length, 2u);
    EXPECT_EQ(static_cast<unsigned char>(v.payload[1]), 0xBB);

    EXPECT_EQ(ParseFrame(reinterpret_cast<const char*>(ok), 7, &v), FrameParse::kTooShort);
    // The head says 2 bytes but 1 or 3 follow.
    EXPECT_EQ(ParseFrame(reinterpret_cast<const char*>(ok), 9, &v), FrameParse::kLengthMismatch);
    const unsigned char longer[] = {0, 0, 0x0F, 0xA0, 0, 0, 0, 2, 1, 2, 3};
    EXPECT_EQ(ParseFrame(reinterpret_cast<const char*>(longer), sizeof(longer), &v),
              FrameParse::kLengthMismatch);
    // A huge length in the head never makes the parser read past the message.
    const unsigned char huge[] = {0, 0, 0x0F, 0xA0, 0xFF, 0xFF, 0xFF, 0xFF, 1};
    EXPECT_EQ(ParseFrame(reinterpret_cast<const char*>(huge), sizeof(huge), &v),
              FrameParse::kLengthMismatch);
}

TEST(FrameParse, VideoFrameSplitsTwoLittleEndianValues) {
    std::vector<char> p(16);
    for (int i = 0; i < 16; ++i) p[i] = static_cast<char>(i + 1);
    VideoFrameView v;
    ASSERT_TRUE(SplitVideoFrame(p.data(), p.size(), &v));
    EXPECT_EQ(v.first, 0x0807060504030201);
    EXPECT_EQ(v.second, 0x100F0E0D0C0B0A09);
    EXPECT_EQ(v.length, 0u);  // exactly 16 bytes: an empty video frame

    p.push_back('\xFF');
    ASSERT_TRUE(SplitVideoFrame(p.data(), p.size(), &v));
    EXPECT_EQ(v.length, 1u);
    EXPECT_EQ(v.data, p.data() + 16);

    EXPECT_FALSE(SplitVideoFrame(p.data(), 15, &v));
}

TEST(Readers, AbsentFieldsReadAsDefaults) {
    Fbb fbb;
    fbb.Finish(fb::CreateAuthRes(fbb));
    auto auth = ReadAuthRes(reinterpret_cast<const char*>(fbb.GetBufferPointer()), fbb.GetSize());
    ASSERT_TRUE(auth);
    EXPECT_EQ(auth->code, 0);
    EXPECT_EQ(auth->msg, "");
    EXPECT_EQ(auth->hubVersion, "");

    fbb.Clear();
    fbb.Finish(fb::CreateDelayReq(fbb));
    auto echo = ReadDelayEcho(reinterpret_cast<const char*>(fbb.GetBufferPointer()), fbb.GetSize());
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->sendTime, 0);
}

TEST(Readers, ReadsWhatTheBuildersWroteAtAnyAlignment) {
    Fbb fbb;
    BuildCandidateReq(fbb, "cand", "mid0", 3, "sid", 99);
    // Shift the payload by one byte so the reader must cope with a misaligned buffer.
    std::vector<char> shifted(fbb.GetSize() + 1);
    std::memcpy(shifted.data() + 1, fbb.GetBufferPointer(), fbb.GetSize());
    auto cand = ReadCandidateReq(shifted.data() + 1, fbb.GetSize());
    ASSERT_TRUE(cand);
    EXPECT_EQ(cand->candidate, "cand");
    EXPECT_EQ(cand->mid, "mid0");
    EXPECT_EQ(cand->mlineindex, 3);

    fbb.Clear();
    BuildMsgTransReq(fbb, "hello", "svc", "sid", 1);
    auto req = ReadMsgTransReq(reinterpret_cast<const char*>(fbb.GetBufferPointer()), fbb.GetSize());
    ASSERT_TRUE(req);
    EXPECT_EQ(req->msg, "hello");
    EXPECT_EQ(req->service, "svc");

    fbb.Clear();
    BuildMsgTransRes(fbb, 7, "svc", "sid", 1);
    auto res = ReadMsgTransRes(reinterpret_cast<const char*>(fbb.GetBufferPointer()), fbb.GetSize());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->code, 7);
    EXPECT_EQ(res->service, "svc");
    EXPECT_EQ(res->msg, "");
    auto* t = flatbuffers::GetRoot<fb::MsgTransRes>(fbb.GetBufferPointer());
    ASSERT_NE(t->msg(), nullptr);  // written, empty
}

TEST(Readers, MalformedTablesAreRejected) {
    Fbb fbb;
    BuildMsgTransReq(fbb, "hello", "svc", "sid", 1);
    std::vector<char> p(reinterpret_cast<const char*>(fbb.GetBufferPointer()),
                        reinterpret_cast<const char*>(fbb.GetBufferPointer()) + fbb.GetSize());
    EXPECT_FALSE(ReadMsgTransReq(p.data(), p.size() - 3));  // the last text runs past the end
    EXPECT_FALSE(ReadMsgTransReq(p.data(), 3));
    EXPECT_FALSE(ReadMsgTransReq(nullptr, 0));
    std::vector<char> bad = p;
    bad[0] = static_cast<char>(0xF0);  // root offset far outside
    EXPECT_FALSE(ReadMsgTransReq(bad.data(), bad.size()));
}

TEST(Builders, TablesCarryTheirFieldsInOrder) {
    Fbb fbb;
    const int xs[] = {10, 20}, ys[] = {30, 40};
    BuildInTouchReq(fbb, 2, xs, ys, 2);
    auto* touch = flatbuffers::GetRoot<fb::InTouchReq>(fbb.GetBufferPointer());
    ASSERT_EQ(touch->points()->size(), 2u);
    EXPECT_EQ(touch->points()->Get(1)->x(), 20);
    EXPECT_EQ(touch->points()->Get(1)->y(), 40);
    EXPECT_EQ(touch->action(), 2);

    fbb.Clear();
    WSSessionInfo s{};
    std::strcpy(s.instanceNo, "pad-1");
    std::strcpy(s.sdkVersion, "1.7.0");
    s.clientType = 1;  // equal to its default: not written
    s.connectType = 2;
    s.time = 5;
    BuildAuthReq(fbb, s, "sid-9");
    auto* auth = flatbuffers::GetRoot<fb::AuthReq>(fbb.GetBufferPointer());
    EXPECT_EQ(auth->sessionId()->str(), "sid-9");
    EXPECT_EQ(auth->instanceNo()->str(), "pad-1");
    EXPECT_FALSE(Written(auth, fb::AuthReq::VT_CLIENTTYPE));
    EXPECT_EQ(auth->clientType(), 1);
    EXPECT_EQ(auth->connectType(), 2);
    EXPECT_EQ(auth->time(), 5);
    EXPECT_EQ(auth->extInfo()->str(), "");  // an empty text is still a text

    fbb.Clear();
    BuildOfferReq(fbb, "sid-3", 7);
    auto* offer = flatbuffers::GetRoot<fb::OfferReq>(fbb.GetBufferPointer());
    ASSERT_TRUE(offer->offer() != nullptr) << "the offer is written, as an empty text";
    EXPECT_EQ(offer->offer()->str(), "");
    EXPECT_EQ(offer->sessionId()->str(), "sid-3");
    EXPECT_EQ(offer->time(), 7);

    fbb.Clear();
    BuildInCameraHeadReq(fbb, 265, 1, 2, nullptr, 0);
    auto* cam = flatbuffers::GetRoot<fb::InCameraHeadReq>(fbb.GetBufferPointer());
    ASSERT_NE(cam->config(), nullptr);  // an empty config is still written
    EXPECT_EQ(cam->config()->size(), 0u);

    fbb.Clear();
    BuildDelayReport(fbb, 150, "sid", 7);
    auto* rep = flatbuffers::GetRoot<fb::DelayReport>(fbb.GetBufferPointer());
    EXPECT_FALSE(Written(rep, fb::DelayReport::VT_CODE));
    ASSERT_NE(rep->msg(), nullptr);
    EXPECT_EQ(rep->delay(), 150);
}

}  // namespace
}  // namespace wirelane
