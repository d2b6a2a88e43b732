#pragma once

// The texts of the session layer's status codes, filled once when the library loads.
namespace corelink {

void BuildStatusTable();

}  // namespace corelink
