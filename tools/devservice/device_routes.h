#pragma once

#include <optional>
#include <string>

namespace devservice {

// The static pages the client opens in the browser ("/app/auth_agreement.html",
// "/app/transfer_agreement.html"): the page's HTML, nothing for another path.
std::optional<std::string> AgreementPage(const std::string& path);

}  // namespace devservice
