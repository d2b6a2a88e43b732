#pragma once

#include <filesystem>
#include <string>

namespace sockline_test {

// A certificate authority and a server certificate it signed for 127.0.0.1 and
// localhost, made fresh as PEM files in a temporary folder (removed on destruction).
struct TestPki {
    TestPki();
    ~TestPki();
    std::filesystem::path dir;
    std::filesystem::path caCert;
    std::filesystem::path otherCaCert;  // a CA that signed nothing the server shows
    std::filesystem::path serverCert;
    std::filesystem::path serverKey;
};

}  // namespace sockline_test
