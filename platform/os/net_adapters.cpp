#include "os/net_adapters.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace os {

std::vector<NetAdapter> ListNetAdapters() {
  std::vector<std::pair<int, NetAdapter>> found;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return {};
  for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET) continue;
    const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
    NetAdapter adapter;
    adapter.name = entry->ifa_name != nullptr ? entry->ifa_name : "";
    adapter.ethernet = link->sll_hatype == ARPHRD_ETHER;
    adapter.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0 || link->sll_hatype == ARPHRD_LOOPBACK;
    size_t length = std::min<size_t>(link->sll_halen, sizeof link->sll_addr);
    adapter.address.assign(link->sll_addr, link->sll_addr + length);
    found.emplace_back(link->sll_ifindex, std::move(adapter));
  }
  ::freeifaddrs(list);
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<NetAdapter> adapters;
  adapters.reserve(found.size());
  for (auto& [index, adapter] : found) adapters.push_back(std::move(adapter));
  return adapters;
}

std::optional<std::array<std::uint8_t, 6>> FirstEthernetAddress(const std::vector<NetAdapter>& adapters) {
  for (const NetAdapter& adapter : adapters) {
    if (!adapter.ethernet || adapter.loopback || adapter.address.size() != 6) continue;
    if (std::all_of(adapter.address.begin(), adapter.address.end(), [](std::uint8_t b) { return b == 0; })) {
      continue;
    }
    std::array<std::uint8_t, 6> address{};
    std::copy(adapter.address.begin(), adapter.address.end(), address.begin());
    return address;
  }
  return std::nullopt;
}

std::string GetComputerName() {
  char buffer[256] = {};
  if (::gethostname(buffer, sizeof buffer - 1) != 0) return {};
  std::string name(buffer);
  name = name.substr(0, name.find('.'));
  if (name.size() > 63) name.resize(63);
  return name;
}

}  // namespace os
