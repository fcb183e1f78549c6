// SPDX-License-Identifier: GPL-3.0-or-later
// Tells a coroutine whether the page that started it is still there, and
// stops the page's outside work once it is gone.
//
// The page's state object owns a Liveness; each of its coroutines keeps a
// Guard, checks it after every co_await and stops quietly once the page is
// gone. The guard also carries the page's Gio::Cancellable: hand it to the
// HTTP requests (HttpRequest::cancellable, DownloadOptions::cancellable) and
// commands (CommandOptions::cancellable) the page starts, and they end at
// once when the page closes: a request stops, a program is terminated, and
// the awaiting coroutine sees Cancelled (HttpError of kind Cancelled for
// requests).
#pragma once

#include <giomm/cancellable.h>
#include <giomm/init.h>

#include <memory>
#include <stdexcept>
#include <utility>

namespace torvia {

// Raised by an operation whose cancellable was cancelled (the page that
// started it closed). spawn() drops it without printing.
class Cancelled : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Liveness {
public:
    class Guard {
    public:
        explicit operator bool() const noexcept { return !flag_.expired(); }
        // Cancelled once the page is gone (never null).
        const Glib::RefPtr<Gio::Cancellable>& cancellable() const noexcept { return cancellable_; }
    private:
        friend class Liveness;
        Guard(std::weak_ptr<int> f, Glib::RefPtr<Gio::Cancellable> c)
            : flag_(std::move(f)), cancellable_(std::move(c)) {}
        std::weak_ptr<int> flag_;
        Glib::RefPtr<Gio::Cancellable> cancellable_;
    };
    Liveness() : flag_(std::make_shared<int>(0)), cancellable_(makeCancellable()) {}
    Liveness(const Liveness&) = delete;
    Liveness& operator=(const Liveness&) = delete;
    ~Liveness() { cancellable_->cancel(); }
    Guard guard() const { return Guard(flag_, cancellable_); }
    // Ends every guard handed out so far and cancels their work (the page
    // is closing, or starts afresh); later guards are live again.
    void revoke() {
        flag_ = std::make_shared<int>(0);
        auto old = std::exchange(cancellable_, makeCancellable());
        old->cancel();
    }
private:
    // giomm's wrappers need it set up once; a program without a toolkit
    // (a logic test, a background tool) may not have done so yet.
    static Glib::RefPtr<Gio::Cancellable> makeCancellable() {
        Gio::init();
        return Gio::Cancellable::create();
    }
    std::shared_ptr<int> flag_;
    Glib::RefPtr<Gio::Cancellable> cancellable_;
};

} // namespace torvia
