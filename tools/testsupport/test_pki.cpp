#include "testsupport/test_pki.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace testsupport {
namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

void Check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test PKI: ") + what);
}

KeyPtr NewKey() {
    KeyPtr key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    Check(key != nullptr, "key generation");
    return key;
}

void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    Check(ext != nullptr, "extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

CertPtr MakeCert(EVP_PKEY* key, const char* cn, X509* issuer, EVP_PKEY* issuer_key, bool is_ca, long serial) {
    CertPtr cert(X509_new(), X509_free);
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    if (is_ca) {
        AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(cert.get(), signer, NID_subject_alt_name,
                     "DNS:localhost,DNS:*.oss.devservice.local,DNS:skylet-dev.localhost,IP:127.0.0.1,IP:::1");
        AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    }
    Check(X509_sign(cert.get(), issuer_key ? issuer_key : key, EVP_sha256()) > 0, "signing");
    return cert;
}

void WriteCert(const std::filesystem::path& path, X509* cert) {
    FILE* f = fopen(path.c_str(), "w");
    Check(f != nullptr, "open certificate file");
    PEM_write_X509(f, cert);
    fclose(f);
}

void WriteKey(const std::filesystem::path& path, EVP_PKEY* key) {
    FILE* f = fopen(path.c_str(), "w");
    Check(f != nullptr, "open key file");
    PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    fclose(f);
}

TestPki Make() {
    TestPki pki;
    std::string templ = (std::filesystem::temp_directory_path() / "skylet-pki-XXXXXX").string();
    Check(mkdtemp(templ.data()) != nullptr, "temporary folder");
    pki.dir = templ;
    pki.ca_file = pki.dir / "ca.pem";
    pki.other_ca_file = pki.dir / "other-ca.pem";
    pki.cert_file = pki.dir / "server.pem";
    pki.key_file = pki.dir / "server.key";

    KeyPtr ca_key = NewKey();
    CertPtr ca = MakeCert(ca_key.get(), "skylet test CA", nullptr, nullptr, true, 1);
    KeyPtr other_key = NewKey();
    CertPtr other = MakeCert(other_key.get(), "skylet other test CA", nullptr, nullptr, true, 2);
    KeyPtr server_key = NewKey();
    CertPtr server = MakeCert(server_key.get(), "localhost", ca.get(), ca_key.get(), false, 3);

    WriteCert(pki.ca_file, ca.get());
    WriteCert(pki.other_ca_file, other.get());
    WriteCert(pki.cert_file, server.get());
    WriteKey(pki.key_file, server_key.get());
    return pki;
}

}  // namespace

const TestPki& TestPki::Get() {
    static const TestPki pki = [] {
        TestPki made = Make();
        // The folder goes with the process that made it (not with a forked child that exits).
        static const std::filesystem::path dir = made.dir;
        static const pid_t owner = getpid();
        std::atexit([] {
            if (getpid() != owner) return;
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        });
        return made;
    }();
    return pki;
}

}  // namespace testsupport
