// Our own readers of the sequence parameter sets of H.264 and H.265: the size a stream
// announces is needed before any decoder exists (to notice a size change), and every read
// stays inside the bytes given, whatever they hold.
#include "codec/codec_interface.h"
#include "codec/rbsp_reader.h"

namespace codec_interface {
namespace {

// Largest picture side either reader accepts; beyond it the numbers are nonsense.
constexpr int64_t kMaxSide = 16384;

bool HighProfile(uint32_t profile) {
    switch (profile) {
    case 100: case 110: case 122: case 244: case 44: case 83: case 86:
    case 118: case 128: case 138: case 139: case 134: case 135:
        return true;
    default:
        return false;
    }
}

// A scaling list's steps lie in -128..127; a step outside that is a damaged set.
bool SkipScalingList(RbspReader& r, int size) {
    int last = 8, next = 8;
    for (int j = 0; j < size && r.ok(); ++j) {
        if (next != 0) {
            const int32_t delta = r.Se();
            if (delta < -128 || delta > 127) return false;
            next = (last + delta + 256) % 256;
        }
        last = next == 0 ? last : next;
    }
    return true;
}

// Both standards stop at 16 bits a sample; a larger depth is a damaged set.
constexpr uint32_t kMaxBitDepthMinus8 = 8;

// Crop in units of the chroma grid; false when it leaves no picture.
bool ApplyCrop(int64_t width, int64_t height, uint32_t left, uint32_t right, uint32_t top, uint32_t bottom,
               int unitX, int unitY, CSeqParameterSet* out) {
    width -= (int64_t{left} + right) * unitX;
    height -= (int64_t{top} + bottom) * unitY;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
    out->width = static_cast<int>(width);
    out->height = static_cast<int>(height);
    return true;
}

}  // namespace

bool ICodecInterface::H264DecodeSeqParameterSet(const uint8_t* data, int length, CSeqParameterSet* result) {
    if (!data || length <= 0 || !result) return false;
    const size_t start = SkipStartCode(data, static_cast<size_t>(length));
    RbspReader r(data + start, static_cast<size_t>(length) - start);
    if (r.Bits(8) % 32 != 7) return false;  // forbidden bit and nal_ref_idc aside: an SPS
    CSeqParameterSet sps;
    sps.profile = static_cast<int>(r.Bits(8));
    r.Skip(8);  // constraint flags
    sps.level = static_cast<int>(r.Bits(8));
    r.Ue();  // seq_parameter_set_id
    uint32_t chroma = 1;
    bool separate_planes = false;
    sps.bitDepth = 8;
    if (HighProfile(static_cast<uint32_t>(sps.profile))) {
        chroma = r.Ue();
        if (chroma > 3) return false;
        if (chroma == 3) separate_planes = r.Flag();
        const uint32_t depth_minus8 = r.Ue();
        if (depth_minus8 > kMaxBitDepthMinus8) return false;
        sps.bitDepth = static_cast<int>(depth_minus8) + 8;
        r.Ue();    // bit_depth_chroma_minus8
        r.Skip(1);  // qpprime_y_zero_transform_bypass_flag
        if (r.Flag()) {
            const int lists = chroma != 3 ? 8 : 12;
            for (int i = 0; i < lists && r.ok(); ++i)
                if (r.Flag() && !SkipScalingList(r, i < 6 ? 16 : 64)) return false;
        }
    }
    sps.chromaFormat = static_cast<int>(chroma);
    r.Ue();  // log2_max_frame_num_minus4
    const uint32_t poc_type = r.Ue();
    if (poc_type == 0) {
        r.Ue();
    } else if (poc_type == 1) {
        r.Skip(1);
        r.Se();
        r.Se();
        const uint32_t cycle = r.Ue();
        if (cycle > 255) return false;
        for (uint32_t i = 0; i < cycle && r.ok(); ++i) r.Se();
    } else if (poc_type != 2) {
        return false;
    }
    r.Ue();     // max_num_ref_frames
    r.Skip(1);  // gaps_in_frame_num_value_allowed_flag
    const int64_t width_mbs = int64_t{r.Ue()} + 1;
    const int64_t height_units = int64_t{r.Ue()} + 1;
    const bool frame_mbs_only = r.Flag();
    if (!frame_mbs_only) r.Skip(1);  // mb_adaptive_frame_field_flag
    r.Skip(1);                       // direct_8x8_inference_flag
    uint32_t crop[4] = {};
    if (r.Flag())
        for (uint32_t& c : crop) c = r.Ue();
    if (!r.ok()) return false;

    const int64_t width = width_mbs * 16;
    const int64_t height = (frame_mbs_only ? 1 : 2) * height_units * 16;
    const uint32_t chroma_array = separate_planes ? 0 : chroma;
    const int sub_w = chroma_array == 1 || chroma_array == 2 ? 2 : 1;
    const int sub_h = chroma_array == 1 ? 2 : 1;
    const int unit_y = (chroma_array == 0 ? 1 : sub_h) * (frame_mbs_only ? 1 : 2);
    if (!ApplyCrop(width, height, crop[0], crop[1], crop[2], crop[3], chroma_array == 0 ? 1 : sub_w, unit_y,
                   &sps))
        return false;
    *result = sps;
    return true;
}

bool ICodecInterface::H265DecodeSeqParameterSet(const uint8_t* data, int length, CSeqParameterSet* result) {
    if (!data || length <= 0 || !result) return false;
    const size_t start = SkipStartCode(data, static_cast<size_t>(length));
    RbspReader r(data + start, static_cast<size_t>(length) - start);
    if ((r.Bits(16) >> 9 & 0x3F) != 33) return false;
    CSeqParameterSet sps;
    r.Skip(4);  // sps_video_parameter_set_id
    const uint32_t sub_layers = r.Bits(3);
    r.Skip(1);  // sps_temporal_id_nesting_flag
    // profile_tier_level
    r.Skip(3);  // general_profile_space, general_tier_flag
    sps.profile = static_cast<int>(r.Bits(5));
    r.Skip(32 + 4 + 43 + 1);  // compatibility flags, source flags, reserved bits
    sps.level = static_cast<int>(r.Bits(8));
    bool profile_present[8] = {}, level_present[8] = {};
    for (uint32_t i = 0; i < sub_layers; ++i) {
        profile_present[i] = r.Flag();
        level_present[i] = r.Flag();
    }
    if (sub_layers > 0)
        for (uint32_t i = sub_layers; i < 8; ++i) r.Skip(2);
    for (uint32_t i = 0; i < sub_layers; ++i) {
        if (profile_present[i]) r.Skip(88);
        if (level_present[i]) r.Skip(8);
    }
    r.Ue();  // sps_seq_parameter_set_id
    const uint32_t chroma = r.Ue();
    if (chroma > 3) return false;
    const bool separate_planes = chroma == 3 && r.Flag();
    const int64_t width = r.Ue();
    const int64_t height = r.Ue();
    uint32_t crop[4] = {};
    if (r.Flag())
        for (uint32_t& c : crop) c = r.Ue();
    const uint32_t depth_minus8 = r.Ue();
    if (depth_minus8 > kMaxBitDepthMinus8) return false;
    sps.bitDepth = static_cast<int>(depth_minus8) + 8;
    if (!r.ok()) return false;
    sps.chromaFormat = static_cast<int>(chroma);
    const uint32_t chroma_array = separate_planes ? 0 : chroma;
    const int sub_w = chroma_array == 1 || chroma_array == 2 ? 2 : 1;
    const int sub_h = chroma_array == 1 ? 2 : 1;
    if (!ApplyCrop(width, height, crop[0], crop[1], crop[2], crop[3], sub_w, sub_h, &sps)) return false;
    *result = sps;
    return true;
}

}  // namespace codec_interface
