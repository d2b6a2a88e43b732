#include "base/socket_ops.h"

#include <sys/socket.h>
#include <unistd.h>

namespace base {

void ShutdownSocket(int socket) { ::shutdown(socket, SHUT_RDWR); }

int CloseSocket(int socket) { return ::close(socket); }

}  // namespace base
