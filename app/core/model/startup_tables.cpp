#include "core/model/startup_tables.h"

namespace window_class {

const std::array<std::wstring_view, 30>& All() {
  static constexpr std::array<std::wstring_view, 30> kAll = {
      AccountSwitchForm, ArticleForm,   AuthForm,     BatchStartForm, BoardForm,
      ChatForm,          CountDownForm, EnvelopeForm, ForgotForm,     GroupBuyingCountDownForm,
      GroupForm,         GroupRenewForm, InfoForm,    InviteForm,     LoginForm,
      MainForm,          MessageForm,   NewYearGroupBuyingCountDownForm, NoticeForm, oneKeyNewPadForm,
      PadForm,           RenameForm,    SeckillForm,  SettingForm,    SignForm,
      TransferForm,      UpdateForm,    UploadForm,   VerifyForm,     VerifyFormEx,
  };
  return kAll;
}

}  // namespace window_class

std::wstring_view QualityLevelName(int level) {
  if (level < 1 || level > static_cast<int>(kQualityLevelNames.size())) return {};
  return kQualityLevelNames[static_cast<std::size_t>(level - 1)];
}
