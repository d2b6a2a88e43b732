#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

// The object-storage kit: uploads and downloads of single objects addressed as
// https://<bucket>.<endpoint host>/<key>, signed with temporary credentials (access key,
// secret and security token), with progress reports and a switch that aborts running
// requests. Every call blocks until its transfer ends.
namespace objstore {

// Process-wide start and stop of the kit (libcurl's global state).
void InitSdk();
void ShutdownSdk();

struct ClientConfiguration {
    // The server's certificate is always verified; caFile replaces the system store
    // (tests trust their own CA this way).
    std::string caFile;
    // "address:port" to which every connection goes whatever the host name (the TLS name
    // stays the bucket host): lets a local stand-in serve the virtual-host addresses.
    std::string connectTo;
    long connectTimeoutMs = 10000;
    // Lowest transfer speed (bytes/s) tolerated for lowSpeedTimeS seconds before the
    // request fails; guards against a server that stops sending.
    long lowSpeedLimit = 1;
    long lowSpeedTimeS = 60;
};

// Called with the size of the last piece, the bytes transferred so far and the total.
using TransferProgressHandler = std::function<void(uint64_t increment, int64_t transferred, int64_t total)>;

struct Error {
    std::string code;     // the store's error code ("SignatureDoesNotMatch"), or the transport's
    std::string message;
    long httpStatus = 0;  // 0 when no answer came
};

class Outcome {
public:
    Outcome() = default;
    explicit Outcome(Error e) : ok_(false), error_(std::move(e)) {}
    bool isSuccess() const { return ok_; }
    const Error& error() const { return error_; }

private:
    bool ok_ = true;
    Error error_;
};

struct PutObjectRequest {
    PutObjectRequest(std::string bucket, std::string key, std::shared_ptr<std::istream> content)
        : bucket(std::move(bucket)), key(std::move(key)), content(std::move(content)) {}
    std::string bucket;
    std::string key;
    std::shared_ptr<std::istream> content;  // read from its current position to its end
    std::string contentType = "application/octet-stream";
    TransferProgressHandler progress;
};

struct GetObjectRequest {
    GetObjectRequest(std::string bucket, std::string key) : bucket(std::move(bucket)), key(std::move(key)) {}
    std::string bucket;
    std::string key;
    // Opened only once the store has answered with the object, so a failed request
    // touches no file.
    std::function<std::shared_ptr<std::ostream>()> responseStreamFactory;
    TransferProgressHandler progress;
};

class OssClient {
public:
    // `endpoint` is the store's host, with or without a scheme in front ("https://" is used
    // either way) and without a path.
    OssClient(std::string endpoint, std::string accessKeyId, std::string accessKeySecret,
              std::string securityToken, ClientConfiguration config = {});

    Outcome PutObject(const PutObjectRequest& request) const;
    Outcome GetObject(const GetObjectRequest& request) const;

    // Running requests end as failures and later ones fail at once, until EnableRequest.
    // Safe to call from any thread.
    void DisableRequest() { disabled_->store(true); }
    void EnableRequest() { disabled_->store(false); }

    // The object's address: https://<bucket>.<host>/<key> with the key percent-encoded
    // except for "/" and the unreserved characters.
    std::string ObjectUrl(const std::string& bucket, const std::string& key) const;

private:
    std::string host_;
    std::string accessKeyId_;
    std::string accessKeySecret_;
    std::string securityToken_;
    ClientConfiguration config_;
    std::shared_ptr<std::atomic<bool>> disabled_ = std::make_shared<std::atomic<bool>>(false);
};

// The request signature: Base64 of HMAC-SHA1 keyed with the secret over
// "VERB\nContent-MD5\nContent-Type\nDate\n" + the "x-oss-" headers as "name:value\n"
// sorted by name + "/bucket/key".
std::string SignRequest(const std::string& secret, const std::string& verb, const std::string& contentMd5,
                        const std::string& contentType, const std::string& date, const std::string& securityToken,
                        const std::string& bucket, const std::string& key);

}  // namespace objstore
