#pragma once

#include <string>

#include "base/export.h"

namespace base {

// The system's bundle of trusted certificate authorities (one PEM file), as the TLS library
// finds it: SSL_CERT_FILE when set, else the library's configured default file.
BASE_API std::string SystemCaBundle();

}  // namespace base
