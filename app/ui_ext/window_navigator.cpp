#include "ui_ext/window_navigator.h"

#include <atomic>

#include "core/util/core_log.h"

namespace {

// What the windows reach when the program installed no navigator: a move that cannot be made
// is said in the log rather than ending the program.
class MissingNavigator : public WindowNavigator {
public:
    void OpenMainWindow(bool) override { Missing("the main window"); }
    nim_comp::WindowEx* OpenSignInWindow(int, const std::string&) override {
        Missing("the sign-in window");
        return nullptr;
    }
    void OpenAccountWindow(AccountWindowOwner*, bool) override { Missing("the account window"); }

private:
    static void Missing(const char* window) { CoreLog(kCoreLogError, "no window navigator: %s is not opened", window); }
};

std::atomic<WindowNavigator*> installed{nullptr};

}  // namespace

void SetWindowNavigator(WindowNavigator* navigator) { installed.store(navigator); }

WindowNavigator& GetWindowNavigator() {
    static MissingNavigator missing;
    WindowNavigator* navigator = installed.load();
    return navigator ? *navigator : missing;
}
