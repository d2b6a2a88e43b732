#pragma once

#include <functional>
#include <memory>
#include <string>

#include "gatepost/gatepost.h"
#include "wirelane/ws_manager.h"

// What the library keeps for the whole process: its version, two settings, and how it
// makes the lower libraries' objects.
namespace corelink {

inline constexpr char kLibraryVersion[] = "1.7.0";

std::string ApiBaseUrl();
std::string StatBaseUrl();

// The factories a session makes its request client and channel manager with. Tests put
// fakes in their place; an empty function restores the libraries' own.
using GatepostFactory = std::function<std::shared_ptr<gatepost::IGatepost>()>;
using ManagerFactory = std::function<std::shared_ptr<wirelane::IWSManagerInterface>()>;
void SetGatepostFactoryForTesting(GatepostFactory factory);
void SetManagerFactoryForTesting(ManagerFactory factory);
std::shared_ptr<gatepost::IGatepost> MakeGatepost();
std::shared_ptr<wirelane::IWSManagerInterface> MakeManager();

// The running program's file name: the part of its path after the last '/' or '\\'.
std::string ApplicationName();
std::string FileNameOf(const std::string& path);

}  // namespace corelink
