#pragma once

#include <filesystem>

namespace testsupport {

// Certificates made at test time, once per process, in a private temporary folder:
// a CA, a server certificate it signed for "localhost", 127.0.0.1 and the local object
// store's bucket hosts (*.oss.devservice.local), and an unrelated CA
// under which verification of that server must fail.
struct TestPki {
    std::filesystem::path dir;
    std::filesystem::path ca_file;
    std::filesystem::path other_ca_file;
    std::filesystem::path cert_file;
    std::filesystem::path key_file;

    static const TestPki& Get();
};

}  // namespace testsupport
