#include "base/trust_store.h"

#include <openssl/x509.h>

#include <cstdlib>

namespace base {

std::string SystemCaBundle() {
    if (const char* file = std::getenv(X509_get_default_cert_file_env()); file != nullptr && *file != '\0') return file;
    return X509_get_default_cert_file();
}

}  // namespace base
