#pragma once

namespace codec_interface {

// The codec layer's tag in the program's log.
inline constexpr char kLogTag[] = "[CODEC]";

}  // namespace codec_interface
