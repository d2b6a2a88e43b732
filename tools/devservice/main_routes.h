#pragma once

#include <cstdint>
#include <string>

namespace devservice {

// The control port a phone's carrier lines answer on, as the serverToken text names it.
int ControlPortOf(std::int64_t phoneId);

// The serverToken text of a phone: a JSON object whose "controlInfoList" holds two control
// points, the first with the carrier lines 127.0.0.2 (telecom), 127.0.0.3 (unicom) and
// 127.0.0.4 (mobile) on ControlPortOf(phoneId), the second a spare set on the next port.
std::string ServerTokenText(std::int64_t phoneId);

}  // namespace devservice
