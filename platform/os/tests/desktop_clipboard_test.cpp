#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "testsupport/desktop_xvfb.h"
#include "base/blocking_check.h"
#include "os/clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

namespace {

using os::DesktopError;

// Counts change notifications, whatever thread they arrive on.
struct ChangeCounter {
    std::mutex mutex;
    std::condition_variable cv;
    int count = 0;

    os::Clipboard::ChangeListener Listener() {
        return [this] {
            std::lock_guard lock(mutex);
            ++count;
            cv.notify_all();
        };
    }
    bool WaitFor(int at_least) {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, std::chrono::seconds(10), [&] { return count >= at_least; });
    }
};

TEST(DesktopClipboardDouble, RecordsTextAndNotifiesEveryChange) {
    os::RecordingClipboard clipboard;
    int changes = 0;
    std::string seen;
    clipboard.AddChangeListener([&] {
        ++changes;
        clipboard.GetText(&seen);  // listeners may read the clipboard they are told about
    });

    std::string text = "stale";
    EXPECT_EQ(clipboard.GetText(&text), DesktopError::kNone);
    EXPECT_EQ(text, "");

    EXPECT_EQ(clipboard.SetText("已复制\nVM0001\n"), DesktopError::kNone);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(seen, "已复制\nVM0001\n");
    EXPECT_EQ(clipboard.set_count(), 1);

    clipboard.CopyFromOtherProgram("from the phone");
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(clipboard.set_count(), 1);
    EXPECT_EQ(seen, "from the phone");

    clipboard.CopyNonTextFromOtherProgram();
    EXPECT_EQ(changes, 3);
    EXPECT_FALSE(clipboard.holds_text());
    EXPECT_EQ(seen, "");

    clipboard.SetAvailable(false);
    EXPECT_EQ(clipboard.SetText("x"), DesktopError::kUnavailable);
    EXPECT_EQ(clipboard.GetText(&text), DesktopError::kUnavailable);
    EXPECT_EQ(changes, 3);
}

TEST(DesktopClipboardDouble, ListenerRemovedInsideItselfOrByAnotherStopsRunning) {
    os::RecordingClipboard clipboard;
    int first = 0, second = 0;
    int first_id = 0, second_id = 0;
    first_id = clipboard.AddChangeListener([&] {
        ++first;
        clipboard.RemoveChangeListener(first_id);
        clipboard.RemoveChangeListener(second_id);  // not run after this, even in this round
    });
    second_id = clipboard.AddChangeListener([&] { ++second; });
    clipboard.SetText("a");
    clipboard.SetText("b");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
}

TEST(DesktopClipboard, WithoutADisplayEveryCallIsUnavailable) {
    auto clipboard = os::CreateDesktopClipboard("unix:65000");  // no such server
    std::string text = "x";
    EXPECT_EQ(clipboard->SetText("a"), DesktopError::kUnavailable);
    EXPECT_EQ(clipboard->GetText(&text), DesktopError::kUnavailable);
    EXPECT_EQ(text, "");
}

TEST(DesktopClipboard, TextCopiedByOneProgramIsReadByAnotherAndChangesAreSeen) {
    REQUIRE_TEST_DISPLAY();
    const std::string& display = desktop_test::TestDisplay::Name();
    auto first = os::CreateDesktopClipboard(display);
    auto second = os::CreateDesktopClipboard(display);
    ChangeCounter seen_by_second;
    second->AddChangeListener(seen_by_second.Listener());

    const std::string text = "设备号 VM0001\n云手机 ✓ \"quoted\"\n";
    ASSERT_EQ(first->SetText(text), DesktopError::kNone);
    EXPECT_TRUE(seen_by_second.WaitFor(1));

    std::string read;
    EXPECT_EQ(second->GetText(&read), DesktopError::kNone);
    EXPECT_EQ(read, text);
    EXPECT_EQ(first->GetText(&read), DesktopError::kNone);  // the owner answers itself
    EXPECT_EQ(read, text);

    // The second takes over; the first now reads the second's text from it.
    ASSERT_EQ(second->SetText("second"), DesktopError::kNone);
    EXPECT_TRUE(seen_by_second.WaitFor(2));  // its own change is a change too
    EXPECT_EQ(first->GetText(&read), DesktopError::kNone);
    EXPECT_EQ(read, "second");
}

// Asks the clipboard owner for `target` as a plain X client would; the answer's type and bytes.
std::pair<Atom, std::string> ConvertAsAnotherClient(const std::string& display, const char* target) {
    Display* d = XOpenDisplay(display.c_str());
    const Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    const Atom property = XInternAtom(d, "TEST_CLIP", False);
    XConvertSelection(d, XInternAtom(d, "CLIPBOARD", False), XInternAtom(d, target, False), property, window,
                      CurrentTime);
    XFlush(d);
    std::pair<Atom, std::string> result{None, ""};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (XPending(d) == 0) {
            pollfd fd{ConnectionNumber(d), POLLIN, 0};
            poll(&fd, 1, 50);
            continue;
        }
        XEvent event;
        XNextEvent(d, &event);
        if (event.type != SelectionNotify) continue;
        if (event.xselection.property != None) {
            int format;
            unsigned long items, after;
            unsigned char* data = nullptr;
            XGetWindowProperty(d, window, property, 0, 1 << 20, True, AnyPropertyType, &result.first, &format,
                               &items, &after, &data);
            if (format == 32) {
                for (unsigned long i = 0; i < items; ++i) {
                    char* name = XGetAtomName(d, reinterpret_cast<Atom*>(data)[i]);
                    result.second += std::string(name) + " ";
                    XFree(name);
                }
            } else if (data != nullptr) {
                result.second.assign(reinterpret_cast<char*>(data), items);
            }
            if (data != nullptr) XFree(data);
        }
        break;
    }
    XCloseDisplay(d);
    return result;
}

TEST(DesktopClipboard, OtherProgramsGetTheTargetsTheyAskFor) {
    REQUIRE_TEST_DISPLAY();
    const std::string& display = desktop_test::TestDisplay::Name();
    auto clipboard = os::CreateDesktopClipboard(display);
    ASSERT_EQ(clipboard->SetText("VM0001"), DesktopError::kNone);
    EXPECT_EQ(ConvertAsAnotherClient(display, "TARGETS").second, "TARGETS UTF8_STRING text/plain;charset=utf-8 STRING ");
    EXPECT_EQ(ConvertAsAnotherClient(display, "STRING"), std::make_pair(Atom(XA_STRING), std::string("VM0001")));

    // Latin-1 cannot carry this text: only the Unicode targets are offered.
    ASSERT_EQ(clipboard->SetText("云手机"), DesktopError::kNone);
    EXPECT_EQ(ConvertAsAnotherClient(display, "TARGETS").second, "TARGETS UTF8_STRING text/plain;charset=utf-8 ");
    EXPECT_EQ(ConvertAsAnotherClient(display, "STRING").first, Atom(None));
    EXPECT_EQ(ConvertAsAnotherClient(display, "text/plain;charset=utf-8").second, "云手机");
}

TEST(DesktopClipboard, LargeTextCrossesInPiecesWhole) {
    REQUIRE_TEST_DISPLAY();
    const std::string& display = desktop_test::TestDisplay::Name();
    auto owner = os::CreateDesktopClipboard(display);
    auto reader = os::CreateDesktopClipboard(display);
    std::string big;
    for (int i = 0; big.size() < 700 * 1024; ++i) big += "line " + std::to_string(i) + " 行\n";
    ASSERT_EQ(owner->SetText(big), DesktopError::kNone);
    std::string read;
    EXPECT_EQ(reader->GetText(&read), DesktopError::kNone);
    EXPECT_EQ(read.size(), big.size());
    EXPECT_TRUE(read == big);
}

// Another program that takes the clipboard and then never answers a request for it.
class SilentOwner {
public:
    explicit SilentOwner(const std::string& display) : d_(XOpenDisplay(display.c_str())) {
        window_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(d_, XInternAtom(d_, "CLIPBOARD", False), window_, CurrentTime);
        XSync(d_, False);
    }
    ~SilentOwner() { XCloseDisplay(d_); }

private:
    Display* d_;
    Window window_;
};

TEST(DesktopClipboard, AReadFromAnOwnerThatNeverAnswersEndsWithinItsDeadline) {
    REQUIRE_TEST_DISPLAY();
    const std::string& display = desktop_test::TestDisplay::Name();
    auto reader = os::CreateDesktopClipboard(display);
    SilentOwner owner(display);
    std::string read = "left over";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(reader->GetText(&read, os::Clipboard::kUiThreadReadTimeout), DesktopError::kTimedOut);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(read, "");
    EXPECT_GE(took, os::Clipboard::kUiThreadReadTimeout);
    EXPECT_LT(took, os::Clipboard::kUiThreadReadTimeout + std::chrono::milliseconds(400))
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
}

// Another program that answers in pieces (INCR) and sends the next one a while after each
// is taken, for ever: every single step is quick, the transfer never ends.
class TricklingOwner {
public:
    explicit TricklingOwner(const std::string& display) : d_(XOpenDisplay(display.c_str())) {
        window_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(d_, XInternAtom(d_, "CLIPBOARD", False), window_, CurrentTime);
        XSync(d_, False);
        thread_ = std::thread([this] { Serve(); });
    }
    ~TricklingOwner() {
        stop_ = true;
        thread_.join();
        XCloseDisplay(d_);
    }

private:
    void Serve() {
        const Atom incr = XInternAtom(d_, "INCR", False);
        const Atom utf8 = XInternAtom(d_, "UTF8_STRING", False);
        Window requestor = None;
        Atom property = None;
        while (!stop_) {
            if (XPending(d_) == 0) {
                pollfd fd{ConnectionNumber(d_), POLLIN, 0};
                poll(&fd, 1, 20);
                continue;
            }
            XEvent event;
            XNextEvent(d_, &event);
            if (event.type == SelectionRequest) {
                const XSelectionRequestEvent& r = event.xselectionrequest;
                requestor = r.requestor;
                property = r.property;
                XSelectInput(d_, requestor, PropertyChangeMask);
                const long size = 1 << 20;
                XChangeProperty(d_, requestor, property, incr, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&size), 1);
                XEvent reply{};
                reply.xselection = {SelectionNotify, 0, True, d_, requestor, r.selection, r.target, property, r.time};
                XSendEvent(d_, requestor, False, NoEventMask, &reply);
                XFlush(d_);
            } else if (event.type == PropertyNotify && event.xproperty.window == requestor &&
                       event.xproperty.atom == property && event.xproperty.state == PropertyDelete) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                XChangeProperty(d_, requestor, property, utf8, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>("piece "), 6);
                XFlush(d_);
            }
        }
    }

    Display* d_;
    Window window_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(DesktopClipboard, AReadThatArrivesInEndlessSlowPiecesEndsWithinItsDeadline) {
    REQUIRE_TEST_DISPLAY();
    const std::string& display = desktop_test::TestDisplay::Name();
    auto reader = os::CreateDesktopClipboard(display);
    TricklingOwner owner(display);
    std::string read;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(reader->GetText(&read, std::chrono::milliseconds(500)), DesktopError::kTimedOut);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(read, "");  // the pieces so far are dropped
    EXPECT_LT(took, std::chrono::milliseconds(900)) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
}

// On the UI thread a read with the UI's short deadline may wait for a silent owner; one
// with the long default deadline fails the blocking check of the test build.
TEST(DesktopClipboard, OnTheUiThreadOnlyAShortReadMayWaitForTheOwner) {
    REQUIRE_TEST_DISPLAY();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string& display = desktop_test::TestDisplay::Name();
    auto reader = os::CreateDesktopClipboard(display);
    SilentOwner owner(display);
    std::string read;
    base::SetBlockingWaitsForbidden(true);
    EXPECT_EQ(reader->GetText(&read, os::Clipboard::kUiThreadReadTimeout), DesktopError::kTimedOut);
    base::SetBlockingWaitsForbidden(false);
#ifdef NDEBUG
    GTEST_SKIP() << "the blocking check ends the program only in a build with assertions (NDEBUG is set)";
#endif
    EXPECT_DEATH(
        {
            base::SetBlockingWaitsForbidden(true);
            reader->GetText(&read);
        },
        "blocking wait on the UI thread: a call on an X connection");
}

TEST(DesktopClipboard, AListenerOnTheEventThreadCanReadTheClipboard) {
    REQUIRE_TEST_DISPLAY();
    const std::string& display = desktop_test::TestDisplay::Name();
    auto owner = os::CreateDesktopClipboard(display);
    auto watcher = os::CreateDesktopClipboard(display);
    std::mutex mutex;
    std::condition_variable cv;
    std::string seen;
    watcher->AddChangeListener([&] {
        std::string text;
        watcher->GetText(&text);
        std::lock_guard lock(mutex);
        seen = text;
        cv.notify_all();
    });
    ASSERT_EQ(owner->SetText("hello from another program"), DesktopError::kNone);
    std::unique_lock lock(mutex);
    EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return seen == "hello from another program"; }));
}

}  // namespace
