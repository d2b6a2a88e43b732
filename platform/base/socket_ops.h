#pragma once

#include "base/export.h"

namespace base {

// Ends both directions of a connected socket without releasing its descriptor: the peer
// sees our close at once, while whoever owns the descriptor still closes it later.
BASE_API void ShutdownSocket(int socket);

// What tells this socket apart from any later one given the same descriptor number: non-zero
// while the descriptor names an open socket, 0 once it is closed or names anything else.
BASE_API unsigned long long SocketIdentity(int socket);

// Releases a socket's descriptor; 0 or -1 as the system's close.
BASE_API int CloseSocket(int socket);

}  // namespace base
