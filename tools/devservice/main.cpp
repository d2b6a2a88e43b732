// The local stand-in of the cloud-phone service, for running the client on one machine.
//   devservice [--port N] [--phone-port N] [--data FILE] [--cert FILE --key FILE]
//              [--demo-mobile N] [--demo-password P] [--second-mobile N] [--second-password P]
//              [--sms-code C] [--token-secret S] [--demo-phones N]
// With --phone-port an emulated phone serves there (wss with the certificate when one is given)
// and phone-connect answers with its address.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "devservice/service.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
    devservice::Options options;
    options.port = 18080;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "devservice: %s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--port") {
            options.port = std::atoi(value().c_str());
        } else if (arg == "--phone-port") {
            options.phone.emplace();
            options.phone->port = std::atoi(value().c_str());
        } else if (arg == "--data") {
            options.data_file = value();
        } else if (arg == "--cert") {
            options.cert_file = value();
        } else if (arg == "--key") {
            options.key_file = value();
        } else if (arg == "--demo-mobile") {
            options.accounts.demo_mobile = value();
        } else if (arg == "--demo-password") {
            options.accounts.demo_password = value();
        } else if (arg == "--second-mobile") {
            options.accounts.second_mobile = value();
        } else if (arg == "--second-password") {
            options.accounts.second_password = value();
        } else if (arg == "--sms-code") {
            options.accounts.sms_code = value();
        } else if (arg == "--token-secret") {
            options.accounts.token_secret = value();
        } else if (arg == "--demo-phones") {
            options.accounts.demo_phones = std::max(0, std::atoi(value().c_str()));
        } else {
            std::fprintf(stderr,
                         "usage: devservice [--port N] [--phone-port N] [--data FILE] [--cert FILE --key FILE]\n"
                         "                  [--demo-mobile N] [--demo-password P] [--second-mobile N]\n"
                         "                  [--second-password P] [--sms-code C] [--token-secret S] [--demo-phones N]\n");
            return 2;
        }
    }
    if (options.cert_file.empty() != options.key_file.empty()) {
        std::fprintf(stderr, "devservice: --cert and --key go together\n");
        return 2;
    }
    if (options.phone) {
        options.phone->cert_file = options.cert_file;
        options.phone->key_file = options.key_file;
    }
    devservice::Service service(options);
    if (!service.Start()) {
        std::fprintf(stderr, "devservice: cannot start on port %d (data set or port)\n", options.port);
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::printf("devservice: listening on %s (API at %s)\n", service.base_url().c_str(),
                service.api_base_url().c_str());
    for (const auto& account : service.accounts().DemoAccounts()) {
        std::printf("devservice: account %s (%s), password %s, %zu phones\n", account.mobile.c_str(),
                    account.nickName.c_str(), account.password.empty() ? "(none)" : account.password.c_str(),
                    account.phones);
    }
    std::printf("devservice: every number gets the SMS code %s\n", service.accounts().sms_code().c_str());
    if (auto* phone = service.phone()) std::printf("devservice: emulated phone at %s\n", phone->url().c_str());
    std::fflush(stdout);
    while (!g_stop) pause();
    service.Stop();
    return 0;
}
