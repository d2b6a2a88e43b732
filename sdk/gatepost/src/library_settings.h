#pragma once

#include <string>

// What the library keeps for the whole process: the statistics key pair (offered by
// the service once and shared by every client object), and two settings.
namespace gatepost {

struct StatKeyPair {
    std::string accessKey;
    std::string secret;
    bool Complete() const { return !accessKey.empty() && !secret.empty(); }
};

// The pair as the service offered it, or two empty texts before that.
StatKeyPair StatKeys();
// Takes the first offer that yields a non-empty key and secret; later ones change
// nothing. Returns whether this offer set the pair.
bool OfferStatKeys(const std::string& accessKey, const std::string& paddedSecret);
// The secret within the service's padding (3 characters before, 5 after).
std::string UnpadStatSecret(const std::string& paddedSecret);

std::string StatBaseUrl();
void SetStatBaseUrlSetting(const std::string& url);
std::string CaPath();
void SetCaPathSetting(const std::string& path);

// Forgets the statistics key pair and takes the next offer again.
void ForgetStatKeys();
// The same, for tests, which need a fresh process state.
void ResetStatKeysForTesting();

// Tests only: a function every request runs once its transfer handle is set up, before it is
// recorded as pending and handed to the frame (null: none), to hold a request there while
// another thread acts.
void SetQueueGateForTesting(void (*gate)());
void RunQueueGateForTesting();

}  // namespace gatepost
