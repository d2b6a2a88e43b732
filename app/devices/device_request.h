#pragma once

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/net/json_parse.h"
#include "core/threads/thread_id.h"
#include "ui/base/task_threads.h"
#include "ui/base/weak_callback.h"

// Sends a service call (path below the API base) on the net thread. On success `onReply`
// runs on the UI thread with the whole reply while `owner` lives; `onFailure`, when
// given, likewise after a failure (the common error report has gone out by then). Both
// are bound to `owner` here, on the UI thread, so a reply for a closed window is dropped.
void RequestFor(const nbase::SupportWeakCallback& owner, const std::string& path, const std::string& method,
                std::string body, std::function<void(const Json::Value&)> onReply,
                std::function<void()> onFailure = {});

// Sends a service call whose reply is handled on the net thread by `onNetReply`;
// `onFailure`, when given, runs on the UI thread after a failure while `owner` lives.
void RequestOnNet(const nbase::SupportWeakCallback& owner, const std::string& path, const std::string& method,
                  std::string body, std::function<void(const Json::Value&)> onNetReply,
                  std::function<void()> onFailure = {});

// A step of a window's reply handling that runs on the UI thread with the window, and how
// a net-thread handler hands one over: it runs only while the window lives.
template <class Form>
using FormStep = std::function<void(Form&)>;
template <class Form>
using PostToForm = std::function<void(FormStep<Form>)>;

// Sends a service call for `form`: the reply goes to `onNetReply` on the net thread, which
// reads it (never the window) and posts the window's step with the given poster.
template <class Form>
void RequestForForm(Form& form, const std::string& path, const std::string& method, std::string body,
                    std::function<void(const Json::Value&, const PostToForm<Form>&)> onNetReply,
                    std::function<void()> onFailure = {}) {
    // Bound here, on the UI thread, where the window lives and dies.
    auto run = form.ToWeakCallback([&form](const FormStep<Form>& step) { step(form); });
    PostToForm<Form> post = [run](FormStep<Form> step) {
        nbase::TaskThreads::Post(kThreadUI, [run, step = std::move(step)] { run(step); });
    };
    RequestOnNet(
        form, path, method, std::move(body),
        [post, onNetReply = std::move(onNetReply)](const Json::Value& reply) { onNetReply(reply, post); },
        std::move(onFailure));
}

// The ids of the phones ticked in the main list, in the order of the phone list; with
// `unauthorizedOnly` only phones that are neither authorized to others nor by others.
std::vector<std::int64_t> TickedPhoneIds(bool unauthorizedOnly);

// A reply member as text: a string as it is, a number as its decimal digits, anything else
// (absent, null, an object...) empty.
std::string JsonText(const Json::Value& value);
// A reply member as a 64-bit integer: an integral number as it is, anything else 0.
std::int64_t JsonInt64(const Json::Value& value);

// The ids as a JSON array of integers; none gives JSON null when `nullWhenNone`, else [].
Json::Value IdArray(const std::vector<std::int64_t>& ids, bool nullWhenNone);
