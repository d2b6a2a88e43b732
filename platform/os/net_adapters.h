#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace os {

// One network interface with a link-layer address.
struct NetAdapter {
  std::string name;
  bool ethernet = false;  // an Ethernet-type link (wired or wireless)
  bool loopback = false;
  std::vector<std::uint8_t> address;  // the hardware address as the system reports it
};

// The interfaces of this machine that have a link-layer address, by interface index.
std::vector<NetAdapter> ListNetAdapters();

// The address of the first non-loopback Ethernet interface whose address is six bytes
// and not all zero.
std::optional<std::array<std::uint8_t, 6>> FirstEthernetAddress(const std::vector<NetAdapter>& adapters);

// The machine's host name without its domain, at most 63 bytes; empty when the system
// cannot tell.
std::string GetComputerName();

}  // namespace os
