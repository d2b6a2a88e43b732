#pragma once

#include "base/export.h"

namespace base {

// Ends both directions of a connected socket without releasing its descriptor: the peer
// sees our close at once, while whoever owns the descriptor still closes it later.
BASE_API void ShutdownSocket(int socket);

// Releases a socket's descriptor; 0 or -1 as the system's close.
BASE_API int CloseSocket(int socket);

}  // namespace base
