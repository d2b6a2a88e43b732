#include "devservice/storage_signature.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <ctime>

namespace devservice {

std::string StorageStringToSign(const std::string& verb, const std::string& content_md5,
                                const std::string& content_type, const std::string& date,
                                const std::map<std::string, std::string>& oss_headers,
                                const std::string& bucket, const std::string& key) {
    std::string s = verb + "\n" + content_md5 + "\n" + content_type + "\n" + date + "\n";
    for (const auto& [name, value] : oss_headers) s += name + ":" + value + "\n";
    s += "/" + bucket + "/" + key;
    return s;
}

std::string StorageSignature(const std::string& secret, const std::string& string_to_sign) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int mac_len = 0;
    HMAC(EVP_sha1(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char*>(string_to_sign.data()), string_to_sign.size(), mac, &mac_len);
    std::string out(4 * ((mac_len + 2) / 3), '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), mac, static_cast<int>(mac_len));
    out.resize(static_cast<size_t>(n));
    return out;
}

long long ParseHttpDate(const std::string& text) {
    tm t{};
    const char* end = strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &t);
    if (!end || *end != '\0') return -1;
    return static_cast<long long>(timegm(&t));
}

}  // namespace devservice
