#pragma once

// The TCP connections this process holds to one peer port, by state, read from
// /proc/self/fd and /proc/net/tcp{,6}: for tests that a closed peer leaves nothing behind.

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace testsupport {

// Kernel TCP states as /proc/net/tcp writes them.
inline constexpr int kTcpEstablished = 0x01;
inline constexpr int kTcpCloseWait = 0x08;

// The socket inodes among this process's open descriptors.
inline std::set<unsigned long> OwnSocketInodes() {
    std::set<unsigned long> inodes;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return inodes;
    while (dirent* entry = readdir(dir)) {
        char target[128];
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0) continue;
        target[n] = '\0';
        unsigned long inode = 0;
        if (std::sscanf(target, "socket:[%lu]", &inode) == 1) inodes.insert(inode);
    }
    closedir(dir);
    return inodes;
}

// How many of this process's TCP connections to `peerPort` are in `state`.
inline int OwnConnectionsToPort(int peerPort, int state) {
    const std::set<unsigned long> own = OwnSocketInodes();
    int count = 0;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);  // the heading
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, st, queues, timer, retransmits, uid, timeouts;
            unsigned long inode = 0;
            fields >> slot >> local >> remote >> st >> queues >> timer >> retransmits >> uid >> timeouts >> inode;
            const auto colon = remote.rfind(':');
            if (colon == std::string::npos) continue;
            if (std::strtol(remote.c_str() + colon + 1, nullptr, 16) != peerPort) continue;
            if (std::strtol(st.c_str(), nullptr, 16) != state || !own.count(inode)) continue;
            ++count;
        }
    }
    return count;
}

}  // namespace testsupport
