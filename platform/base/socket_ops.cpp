#include "base/socket_ops.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace base {

void ShutdownSocket(int socket) { ::shutdown(socket, SHUT_RDWR); }

unsigned long long SocketIdentity(int socket) {
    struct stat st {};
    if (::fstat(socket, &st) != 0 || !S_ISSOCK(st.st_mode)) return 0;
    // A socket's inode number is unique among the sockets that are open.
    return static_cast<unsigned long long>(st.st_ino);
}

int CloseSocket(int socket) { return ::close(socket); }

}  // namespace base
