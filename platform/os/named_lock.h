#pragma once

#include <string>
#include <string_view>

namespace os {

// A lock known by name to every process of the current user, held until it is released
// or its holder dies (an advisory flock on a file in the user's runtime folder). It
// stands in for a named mutex: while one process holds a name, the others see it as
// taken. Names are limited to letters, digits, '-', '_' and '.' (not first), at most
// 200 characters; any other name is refused.
class NamedLock {
 public:
  NamedLock() = default;
  ~NamedLock();
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;

  // True unless it is certain that nobody holds the name: a refused name, a folder that
  // cannot be named or any error other than "no such lock" counts as held. Only tests;
  // takes nothing.
  static bool IsHeld(std::string_view name);

  // Releases what this object held, then takes the named lock. False, holding nothing,
  // when another holder has it or the name is refused. A second object of the same
  // process cannot take a name the first holds.
  bool Acquire(std::string_view name);

  // Releases the lock, if held.
  void Release();

  bool held() const { return fd_ >= 0; }

  static bool IsValidName(std::string_view name);

 private:
  int fd_ = -1;
};

}  // namespace os
