#include "os/net_adapters.h"

#include <gtest/gtest.h>

namespace {

using Address = std::array<std::uint8_t, 6>;

os::NetAdapter Adapter(bool ethernet, bool loopback, std::vector<std::uint8_t> address) {
  return os::NetAdapter{"if", ethernet, loopback, std::move(address)};
}

TEST(NetAdapters, FirstUsableEthernetAddress) {
  const std::vector<std::uint8_t> zero(6, 0);
  const std::vector<std::uint8_t> mac{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
  const std::vector<std::uint8_t> other{0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
  struct Case {
    const char* what;
    std::vector<os::NetAdapter> adapters;
    std::optional<Address> expected;
  } cases[] = {
      {"none", {}, std::nullopt},
      {"loopback only", {Adapter(true, true, mac)}, std::nullopt},
      {"all-zero then real", {Adapter(true, false, zero), Adapter(true, false, mac)}, Address{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}},
      {"not ethernet skipped", {Adapter(false, false, other), Adapter(true, false, mac)}, Address{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}},
      {"wrong length skipped", {Adapter(true, false, {1, 2, 3, 4, 5, 6, 7, 8}), Adapter(true, false, other)}, Address{0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff}},
      {"first wins", {Adapter(true, false, other), Adapter(true, false, mac)}, Address{0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff}},
      {"only zero", {Adapter(true, false, zero)}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(os::FirstEthernetAddress(c.adapters), c.expected) << c.what;
  }
}

TEST(NetAdapters, ListsThisMachine) {
  for (const os::NetAdapter& adapter : os::ListNetAdapters()) {
    EXPECT_FALSE(adapter.name.empty());
    if (adapter.ethernet && !adapter.loopback) {
      EXPECT_EQ(adapter.address.size(), 6u) << adapter.name;
    }
  }
  std::string name = os::GetComputerName();
  EXPECT_LE(name.size(), 63u);
  EXPECT_EQ(name.find('.'), std::string::npos);
}

}  // namespace
