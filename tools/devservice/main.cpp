// The local stand-in of the cloud-phone service, for running the client on one machine.
//   devservice [--port N] [--storage-port N] [--phone-port N] [--line-ports N,N,...] [--data FILE]
//              [--cert FILE --key FILE]
//              [--instance TEXT] [--demo-mobile N] [--demo-password P] [--second-mobile N]
//              [--second-password P] [--sms-code C] [--token-secret S] [--demo-phones N]
//              [--inhouse-phones N] [--frame-mark]
//              [--offer-update CODE --update-signer-key PEM [--update-marker FILE] [--update-force N]
//               [--update-notes TEXT] [--update-fault KIND] [--update-paced]] [--chat-key KEY]
// With --phone-port an emulated phone serves there (wss with the certificate when one is given)
// and phone-connect answers with its address. With --line-ports each carrier line of the demo
// instance (the first account's first instance) gets an emulated phone of its own. With
// --instance, GET /devservice/instance answers with that text: the run command's proof that the
// port is this stand-in's. With --storage-port object storage is served on a port of its own,
// its buckets named "<bucket>.localhost:<port>". With --offer-update the version check offers that version code, whose
// installer is signed with the PEM key of --update-signer-key and writes --update-marker when it
// runs; --update-fault spoils the download on purpose (tampered, no-signature, wrong-signature,
// cut); --update-paced makes the download last a few seconds, so that its progress can be
// watched. --inhouse-phones N lists N in-house phones on the demo account, the data set's and
// clones of its first one, all served by the emulated phone. --frame-mark draws each picture's
// frame number over its top rows, as the library's tests have it. --chat-key is the key the chat visitor page
// "/im_client/" checks visits against.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "devservice/line_phones.h"
#include "devservice/service.h"
#include "devservice/update_offer.h"
#include "devservice/welfare_routes.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
    devservice::Options options;
    options.port = 18080;
    std::vector<int> line_ports;
    std::optional<devservice::UpdateOffer> update;
    int update_force = 0;
    bool update_paced = false;
    bool frame_mark = false;  // --frame-mark: the emulated phones number their frames
    std::optional<std::string> update_notes;
    std::optional<std::string> chat_key;  // the chat page's signing key; the demo key when unset
    std::filesystem::path update_key;
    std::filesystem::path update_marker;
    std::optional<devservice::UpdateOffer::Fault> update_fault;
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
        } else if (arg == "--storage-port") {
            options.storage_port = std::atoi(value().c_str());
        } else if (arg == "--phone-port") {
            if (!options.phone) {
                options.phone.emplace();
                // The run command's phones are watched by people: no frame numbers over them.
                options.phone->frame_mark = frame_mark;
            }
            options.phone->port = std::atoi(value().c_str());
        } else if (arg == "--frame-mark") {
            frame_mark = true;
            if (options.phone) options.phone->frame_mark = true;
        } else if (arg == "--line-ports") {
            const std::string list = value();
            for (size_t at = 0; at <= list.size();) {
                size_t comma = list.find(',', at);
                if (comma == std::string::npos) comma = list.size();
                line_ports.push_back(std::atoi(list.substr(at, comma - at).c_str()));
                at = comma + 1;
            }
        } else if (arg == "--data") {
            options.data_file = value();
        } else if (arg == "--cert") {
            options.cert_file = value();
        } else if (arg == "--key") {
            options.key_file = value();
        } else if (arg == "--instance") {
            options.instance = value();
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
        } else if (arg == "--offer-update") {
            update.emplace();
            update->versionCode = std::atoi(value().c_str());
            update->version = "1.0." + std::to_string(update->versionCode);
        } else if (arg == "--update-force") {
            update_force = std::atoi(value().c_str());
        } else if (arg == "--update-notes") {
            update_notes = value();
        } else if (arg == "--update-signer-key") {
            update_key = value();
        } else if (arg == "--update-marker") {
            update_marker = value();
        } else if (arg == "--update-fault") {
            const std::string word = value();
            update_fault = devservice::ParseUpdateFault(word);
            if (!update_fault) {
                std::fprintf(stderr, "devservice: --update-fault is tampered, no-signature, wrong-signature or cut\n");
                return 2;
            }
        } else if (arg == "--update-paced") {
            update_paced = true;
        } else if (arg == "--chat-key") {
            chat_key = value();
        } else if (arg == "--demo-phones") {
            options.accounts.demo_phones = std::max(0, std::atoi(value().c_str()));
        } else if (arg == "--inhouse-phones") {
            options.inhouse_phones = std::max(0, std::atoi(value().c_str()));
        } else {
            std::fprintf(stderr,
                         "usage: devservice [--port N] [--storage-port N] [--phone-port N] [--line-ports N,N,...]\n"
                         "                  [--data FILE]\n"
                         "                  [--cert FILE --key FILE] [--instance TEXT] [--demo-mobile N]\n"
                         "                  [--demo-password P] [--second-mobile N] [--second-password P]\n"
                         "                  [--sms-code C] [--token-secret S] [--demo-phones N] [--inhouse-phones N]\n"
                         "                  [--frame-mark]\n"
                         "                  [--offer-update CODE --update-signer-key PEM --update-marker FILE\n"
                         "                   [--update-force 0|1] [--update-notes TEXT] [--update-fault KIND]\n"
                         "                   [--update-paced]]\n"
                         "                  [--chat-key KEY]\n");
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
    if (chat_key) service.promo().SetChatKey(*chat_key);
    if (update) {
        update->forceUpdate = update_force;
        if (update_notes) update->notes = *update_notes;
        update->signerKey = update_key;
        update->marker =
            update_marker.empty() ? std::filesystem::temp_directory_path() / "skylet-update-installed" : update_marker;
        update->fault = update_fault.value_or(devservice::UpdateOffer::Fault::kNone);
        update->paced = update_paced;
        if (!devservice::OfferUpdate(service, *update)) {
            std::fprintf(stderr, "devservice: --update-signer-key must name a PEM private key that can sign\n");
            service.Stop();
            return 1;
        }
        std::printf("devservice: offering version %s (code %d, forceUpdate %d) at %s; its installer writes %s\n",
                    update->version.c_str(), update->versionCode, update->forceUpdate, update->FileUrl().c_str(),
                    update->marker.c_str());
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::printf("devservice: listening on %s (API at %s)\n", service.base_url().c_str(),
                service.api_base_url().c_str());
    // What the device area opens on after signing in, by the welfare reply's type.
    auto promotion = [](std::optional<int> type) {
        switch (type.value_or(devservice::WelfareRoutes::kDefaultWelfareType)) {
            case 0:
                return "the free-phone page (its phones once the free phone is taken)";
            case 1:
                return "its phone list";
            case 2:
                return "the flash-sale page";
            case 3:
                return "the novice-offer page";
            default:
                return "no promotion page";
        }
    };
    for (const auto& account : service.accounts().DemoAccounts()) {
        std::printf("devservice: account %s (%s), password %s, %zu phones, opens on %s\n", account.mobile.c_str(),
                    account.nickName.c_str(), account.password.empty() ? "(none)" : account.password.c_str(),
                    account.phones, promotion(account.welfare));
    }
    if (options.storage_port) std::printf("devservice: object storage at %s\n", service.storage_host().c_str());
    std::printf("devservice: every number gets the SMS code %s; a new number opens on %s\n",
                service.accounts().sms_code().c_str(), promotion(std::nullopt));
    std::printf(
        "devservice: pay an order with: curl -k -d '' %s/pay/<orderNo>; activation codes ACT-NEW-0001..3, "
        "ACT-REN-0001..3, redemption codes RDM-0001..3\n",
        service.base_url().c_str());
    if (auto* phone = service.phone()) {
        std::printf(
            "devservice: emulated phone at %s; turn it with: curl -k -d '' '%s/devservice/phone/turn?instance="
            "<number>&rotation=<0-3>'; make it report an error with: curl -k -d '' "
            "'%s/devservice/phone/error?instance=<number>&code=<code>'\n",
            phone->url().c_str(), service.base_url().c_str(), service.base_url().c_str());
    }
    devservice::LinePhones line_phones;
    if (!line_ports.empty()) {
        const auto keys = service.sdk().account_keys();
        const auto instances = keys.empty() ? std::vector<std::string>{} : service.sdk().instances_of(keys[0].access_key);
        devservice::PhoneOptions line_options = options.phone.value_or(devservice::PhoneOptions{});
        line_options.cert_file = options.cert_file;
        line_options.key_file = options.key_file;
        if (instances.empty() || !line_phones.Start(service.sdk(), instances[0], line_ports, line_options)) {
            std::fprintf(stderr, "devservice: cannot serve the carrier lines on their ports\n");
            service.Stop();
            return 1;
        }
        for (size_t i = 0; i < line_phones.lines().size(); ++i) service.commands().AttachPhone(&line_phones.server(i));
        for (const auto& line : line_phones.lines())
            std::printf("devservice: line %s (%s) of %s at %s\n", line.isp_code.c_str(), line.label.c_str(),
                        instances[0].c_str(), line.url.c_str());
    }
    std::fflush(stdout);
    while (!g_stop) pause();
    for (size_t i = 0; i < line_phones.lines().size(); ++i) service.commands().DetachPhone(&line_phones.server(i));
    line_phones.Stop();
    service.Stop();
    return 0;
}
