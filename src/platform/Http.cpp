// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Http.hpp"

#include "platform/Async.hpp"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <cstdint>

namespace torvia {

std::string HttpResponse::header(const std::string& name) const {
    // Names compare without regard to ASCII case and the first match wins; an absent header and an
    // empty value both give "".
    for (const auto& [k, v] : headers)
        if (g_ascii_strcasecmp(k.c_str(), name.c_str()) == 0) return v;
    return {};
}

Http::Http() : Http(HttpOptions{}) {}

Http::Http(HttpOptions options) : options_(std::move(options)) {
    // Timeouts are kept per request below, in milliseconds; the session's
    // own (whole seconds) stay off.
    session_ = soup_session_new_with_options("timeout", 0u, "idle-timeout", 60u, "user-agent",
                                             options_.userAgent.c_str(), nullptr);
}

// Each exchange holds its own reference to the session, so requests still running keep it alive
// past this unref.
Http::~Http() { g_object_unref(session_); }

std::string Http::escape(const std::string& text) {
    // No reserved characters pass unescaped and UTF-8 is escaped as well, so "a b&c" becomes
    // "a%20b%26c".
    gchar* e = g_uri_escape_string(text.c_str(), nullptr, FALSE);
    std::string s(e);
    g_free(e);
    return s;
}

std::string Http::url(const std::string& base, const std::string& path,
                      const std::vector<std::pair<std::string, std::string>>& query) {
    std::string u = base + path;
    char sep = u.find('?') == std::string::npos ? '?' : '&';
    for (const auto& [k, v] : query) {
        u += sep;
        u += escape(k) + "=" + escape(v);
        sep = '&';
    }
    return u;
}

namespace {

using Done = CallbackAwaiter<HttpResponse>::Completion;

bool headerSafe(const std::string& s) {
    // A CR, LF or NUL inside a name or value could end the header early and add lines of its own.
    return s.find_first_of("\r\n") == std::string::npos && s.find('\0') == std::string::npos;
}

// "GET http://host:port/path": what an error may say about a request.
std::string describe(const char* method, GUri* uri) {
    // Only scheme, host, port and path are used; the query and user info never reach an error
    // message.
    std::string s = std::string(method) + " ";
    if (!uri) return s + "(bad address)";
    s += g_uri_get_scheme(uri);
    s += "://";
    if (const char* h = g_uri_get_host(uri)) s += h;
    if (g_uri_get_port(uri) > 0) s += ":" + std::to_string(g_uri_get_port(uri));
    s += g_uri_get_path(uri);
    return s;
}

// Owned through the raw pointer given to every callback. finish deletes it, and nothing may touch
// it after that.
struct Exchange {
    SoupSession* session = nullptr;
    SoupMessage* msg = nullptr;
    GCancellable* cancel = nullptr;
    GInputStream* in = nullptr;
    HttpResponse response;
    std::string label;
    unsigned connectMs = 0;
    unsigned ioMs = 0;
    std::size_t maxBody = 0;
    guint stageTimer = 0; // connect, then inactivity
    guint totalTimer = 0;
    GCancellable* external = nullptr; // the caller's
    gulong externalHandler = 0;
    // Why the exchange was stopped, when it was.
    HttpError::Kind stopKind = HttpError::Kind::Network;
    std::string stopReason;
    // The awaiting coroutine's completion; finish moves it out before deleting the exchange.
    Done done;

    explicit Exchange(Done d) : done(std::move(d)) {}
};

void clearTimer(guint& id) {
    if (id) g_source_remove(id);
    id = 0;
}

// Stops the exchange; the first reason given is the one reported.
void stop(Exchange* ex, HttpError::Kind kind, std::string reason) {
    // Later reasons are dropped, so a timeout firing after a size refusal still reports TooLarge.
    if (ex->stopReason.empty()) {
        ex->stopKind = kind;
        ex->stopReason = std::move(reason);
    }
    // Cancelling makes the pending soup or stream call fail, which leads to finish; finish then
    // reports stopReason instead of the cancellation error.
    g_cancellable_cancel(ex->cancel);
}

gboolean onStageTimeout(gpointer data) {
    auto* ex = static_cast<Exchange*>(data);
    // Zeroed first because returning G_SOURCE_REMOVE destroys the source, and clearTimer in finish
    // must not remove it a second time.
    ex->stageTimer = 0;
    stop(ex, HttpError::Kind::Timeout, "timed out (no answer in time)");
    return G_SOURCE_REMOVE;
}

gboolean onTotalTimeout(gpointer data) {
    auto* ex = static_cast<Exchange*>(data);
    ex->totalTimer = 0;
    stop(ex, HttpError::Kind::Timeout, "timed out (request took too long)");
    return G_SOURCE_REMOVE;
}

// Inside the caller's "cancelled" signal: the exchange ends a moment later.
void onExternalCancel(GCancellable*, gpointer data) {
    auto* ex = static_cast<Exchange*>(data);
    if (ex->stopReason.empty()) {
        ex->stopKind = HttpError::Kind::Cancelled;
        ex->stopReason = "cancelled";
    }
    cancelOnMainLoop(ex->cancel);
}

std::string tooLarge(const Exchange* ex) {
    return "the answer is larger than " + std::to_string(ex->maxBody) + " bytes";
}

void armConnect(Exchange* ex) {
    clearTimer(ex->stageTimer);
    // Zero means no limit; this limit runs until the request headers are written.
    if (ex->connectMs) ex->stageTimer = g_timeout_add(ex->connectMs, &onStageTimeout, ex);
}

// Restarts the inactivity limit: something was sent or received.
void armIo(Exchange* ex) {
    clearTimer(ex->stageTimer);
    if (ex->ioMs) ex->stageTimer = g_timeout_add(ex->ioMs, &onStageTimeout, ex);
}

// Hooked to headers written and headers received; written body data goes through onWroteData,
// which ignores the byte count.
void onProgress(SoupMessage*, gpointer data) { armIo(static_cast<Exchange*>(data)); }
void onWroteData(SoupMessage*, guint, gpointer data) { armIo(static_cast<Exchange*>(data)); }

void finish(Exchange* ex, GError* error) {
    // Timers are cleared and signals disconnected first, so no callback can fire with the exchange
    // once it is deleted.
    clearTimer(ex->stageTimer);
    clearTimer(ex->totalTimer);
    g_signal_handlers_disconnect_by_data(ex->msg, ex);
    if (ex->external) {
        g_cancellable_disconnect(ex->external, ex->externalHandler);
        g_object_unref(ex->external);
    }
    std::exception_ptr failure;
    // A stop reason wins over the GError, which after a stop is only the cancellation the stop
    // caused; a GError alone is a network failure.
    if (error || !ex->stopReason.empty()) {
        if (!ex->stopReason.empty())
            failure = std::make_exception_ptr(HttpError(ex->label + ": " + ex->stopReason, ex->stopKind));
        else failure = std::make_exception_ptr(HttpError(ex->label + ": " + error->message, HttpError::Kind::Network));
    }
    if (error) g_error_free(error);
    if (ex->in) g_object_unref(ex->in);
    g_object_unref(ex->msg);
    g_object_unref(ex->cancel);
    g_object_unref(ex->session);
    Done done = std::move(ex->done);
    HttpResponse response = std::move(ex->response);
    delete ex;
    // Resumes the awaiting coroutine; nothing of the exchange is touched after.
    if (failure) done.fail(failure);
    else done(std::move(response));
}

void readMore(Exchange* ex);

void onRead(GObject* src, GAsyncResult* res, gpointer data) {
    auto* ex = static_cast<Exchange*>(data);
    GError* error = nullptr;
    GBytes* chunk = g_input_stream_read_bytes_finish(G_INPUT_STREAM(src), res, &error);
    // A null chunk is a failure. A generic error stands in when GIO sets none, so finish always
    // has a reason.
    if (!chunk) {
        finish(ex, error ? error : g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "read failed"));
        return;
    }
    gsize n = 0;
    const char* p = static_cast<const char*>(g_bytes_get_data(chunk, &n));
    // An empty chunk marks the end of the body, and the exchange completes with whatever status
    // was received.
    if (n == 0) {
        g_bytes_unref(chunk);
        finish(ex, nullptr);
        return;
    }
    // The cap is checked before appending: with maxBody 100 and 90 bytes held, a 20-byte chunk is
    // refused. No read is pending, so finish is called directly.
    if (ex->response.body.size() + n > ex->maxBody) {
        g_bytes_unref(chunk);
        stop(ex, HttpError::Kind::TooLarge, tooLarge(ex));
        finish(ex, nullptr);
        return;
    }
    ex->response.body.append(p, n);
    g_bytes_unref(chunk);
    // Each chunk restarts the inactivity limit before the next read of up to 64 KiB.
    armIo(ex);
    readMore(ex);
}

void readMore(Exchange* ex) {
    g_input_stream_read_bytes_async(ex->in, gsize{64} * 1024, G_PRIORITY_DEFAULT, ex->cancel, &onRead, ex);
}

void collectHeader(const char* name, const char* value, gpointer data) {
    static_cast<HttpHeaders*>(data)->emplace_back(name, value);
}

void onSent(GObject* src, GAsyncResult* res, gpointer data) {
    auto* ex = static_cast<Exchange*>(data);
    GError* error = nullptr;
    GInputStream* in = soup_session_send_finish(SOUP_SESSION(src), res, &error);
    if (!in) {
        finish(ex, error ? error : g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "no answer"));
        return;
    }
    ex->in = in;
    ex->response.status = static_cast<int>(soup_message_get_status(ex->msg));
    if (const char* r = soup_message_get_reason_phrase(ex->msg)) ex->response.reason = r;
    SoupMessageHeaders* headers = soup_message_get_response_headers(ex->msg);
    // Headers are copied in the order received, and repeated names stay as separate pairs.
    soup_message_headers_foreach(headers, &collectHeader, &ex->response.headers);
    // An announced length beyond the cap is refused before the body comes.
    if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
        static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers)) > ex->maxBody) {
        // Chunked or close-delimited answers announce no length; for them the cap is enforced
        // chunk by chunk in onRead.
        stop(ex, HttpError::Kind::TooLarge, tooLarge(ex));
        finish(ex, nullptr);
        return;
    }
    // Headers have arrived, so from here the stage timer measures inactivity while the body is
    // read.
    armIo(ex);
    readMore(ex);
}

// Starts one exchange; the completion runs once, from the main loop.
CallbackAwaiter<HttpResponse> startExchange(SoupSession* session, const HttpOptions& options, HttpRequest request) {
    const char* scheme = g_uri_peek_scheme(request.url.c_str()); // lower case, interned
    // Only http and https are accepted; any other scheme, or a URL soup cannot parse, throws
    // BadAddress before anything is sent.
    bool web = scheme && (g_str_equal(scheme, "http") || g_str_equal(scheme, "https"));
    SoupMessage* msg = web ? soup_message_new(request.method.c_str(), request.url.c_str()) : nullptr;
    if (!msg) throw HttpError(request.method + ": not a web address", HttpError::Kind::BadAddress);
    if (!request.followRedirects) soup_message_add_flags(msg, SOUP_MESSAGE_NO_REDIRECT);
    std::string label = describe(request.method.c_str(), soup_message_get_uri(msg));
    SoupMessageHeaders* hdrs = soup_message_get_request_headers(msg);
    for (const auto& [k, v] : request.headers) {
        if (k.empty() || !headerSafe(k) || !headerSafe(v)) {
            // The message is released before the throw, since nothing else owns it yet.
            g_object_unref(msg);
            throw HttpError(label + ": invalid header", HttpError::Kind::BadAddress);
        }
        soup_message_headers_append(hdrs, k.c_str(), v.c_str());
    }
    if (!request.body.empty()) {
        // GBytes copies the body, so the request's string need not outlive the call; an empty
        // contentType passes null.
        GBytes* b = g_bytes_new(request.body.data(), request.body.size());
        soup_message_set_request_body_from_bytes(
            msg, request.contentType.empty() ? nullptr : request.contentType.c_str(), b);
        g_bytes_unref(b);
    }
    unsigned connectMs = options.connectTimeoutMs;
    unsigned ioMs = options.ioTimeoutMs;
    // Zero in the request selects the defaults: defaultDeadlineMs for the whole request and
    // documentCap for the body.
    unsigned totalMs = request.timeoutMs ? request.timeoutMs : HttpRequest::defaultDeadlineMs;
    std::size_t maxBody = request.maxBodyBytes ? request.maxBodyBytes : HttpRequest::documentCap;
    GCancellable* external = request.cancellable ? request.cancellable->gobj() : nullptr;
    // These references pass to the exchange and are released in finish.
    if (external) g_object_ref(external);
    g_object_ref(session);
    // Captures only copies and owned pointers, so nothing refers back to request or options.
    return CallbackAwaiter<HttpResponse>([session, msg, label, connectMs, ioMs, totalMs, maxBody, external](Done done) {
        auto* ex = new Exchange(std::move(done));
        ex->session = session;
        ex->msg = msg;
        ex->cancel = g_cancellable_new();
        ex->label = label;
        ex->connectMs = connectMs;
        ex->ioMs = ioMs;
        ex->maxBody = maxBody;
        ex->external = external;
        // Runs at once when it was cancelled already.
        if (external) ex->externalHandler = g_cancellable_connect(external, G_CALLBACK(&onExternalCancel), ex, nullptr);
        g_signal_connect(msg, "wrote-headers", G_CALLBACK(&onProgress), ex);
        g_signal_connect(msg, "wrote-body-data", G_CALLBACK(&onWroteData), ex);
        g_signal_connect(msg, "got-headers", G_CALLBACK(&onProgress), ex);
        armConnect(ex);
        // The total limit runs alongside the stage limit, and whichever fires first stops the
        // exchange.
        if (totalMs) ex->totalTimer = g_timeout_add(totalMs, &onTotalTimeout, ex);
        // ex->cancel belongs to the exchange; the caller's cancellable only triggers it through
        // onExternalCancel.
        soup_session_send_async(session, msg, G_PRIORITY_DEFAULT, ex->cancel, &onSent, ex);
    });
}

} // namespace

Task<HttpResponse> Http::send(HttpRequest request) {
    co_return co_await startExchange(session_, options_, std::move(request));
}

Task<HttpResponse> Http::get(std::string url, HttpHeaders headers, unsigned timeoutMs, std::size_t maxBodyBytes) {
    // Fields not set here keep their HttpRequest defaults; a zero timeoutMs or maxBodyBytes falls
    // back to the defaults in startExchange.
    HttpRequest r;
    r.url = std::move(url);
    r.headers = std::move(headers);
    r.timeoutMs = timeoutMs;
    r.maxBodyBytes = maxBodyBytes;
    co_return co_await send(std::move(r));
}

} // namespace torvia
