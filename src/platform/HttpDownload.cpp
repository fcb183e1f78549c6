// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/HttpDownload.hpp"

#include "platform/Async.hpp"

#include <gio/gio.h>
#include <libsoup/soup.h>

namespace torvia {

namespace {

using DownloadDone = CallbackAwaiter<DownloadResult>::Completion;

// "http://host:port/path": what an error may say about the address.
std::string describe(GUri* uri) {
    // Keeps the scheme, host, any port and the path, and drops the query and fragment, so error
    // texts never carry query parameters; GLib gives -1 when no port was set, so nothing is added
    // then.
    std::string s = std::string(g_uri_get_scheme(uri)) + "://";
    if (const char* h = g_uri_get_host(uri)) s += h;
    if (g_uri_get_port(uri) > 0) s += ":" + std::to_string(g_uri_get_port(uri));
    return s + g_uri_get_path(uri);
}

// State of one download, made on the heap when the request starts and deleted only by finish;
// every callback gets it as user data. Each async step is given `cancel`, so the timer or the
// caller's cancellable stops whichever step is pending, and that step's callback then calls
// finish.
struct Transfer {
    SoupSession* session = nullptr;
    SoupMessage* msg = nullptr;
    GCancellable* cancel = g_cancellable_new();
    GInputStream* in = nullptr;
    GFile* file = nullptr;
    GFileOutputStream* out = nullptr;
    GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
    GBytes* pending = nullptr; // the piece being written
    std::string label;
    DownloadOptions options;
    HttpDownload::Progress progress;
    // Set only when the answer announces a Content-Length; chunked answers leave it empty.
    std::optional<std::uint64_t> total;
    std::uint64_t received = 0;
    guint timer = 0;
    // Which limit passed, set by the timer; finish uses it to report a Timeout instead of the
    // error the cancel produced.
    const char* timedOut = nullptr;
    GCancellable* external = nullptr; // the caller's
    gulong externalHandler = 0;
    bool cancelledByCaller = false;
    // The file is being made, and whether it was there before: a transfer
    // stopped while it is made may leave it behind without a stream.
    bool creating = false;
    bool existedBefore = false;
    DownloadDone done;

    explicit Transfer(DownloadDone d) : done(std::move(d)) {}
};

// The id is cleared first: returning G_SOURCE_REMOVE drops the source itself, so finish must not
// remove it again.
gboolean onTimeout(gpointer data) {
    auto* t = static_cast<Transfer*>(data);
    t->timer = 0;
    t->timedOut = "no answer in time";
    g_cancellable_cancel(t->cancel);
    return G_SOURCE_REMOVE;
}

// Inside the caller's "cancelled" signal: the transfer ends a moment later.
void onDownloadCancelled(GCancellable*, gpointer data) {
    auto* t = static_cast<Transfer*>(data);
    // Set before the cancel, so finish reports Cancelled rather than the read or send error the
    // cancel causes.
    t->cancelledByCaller = true;
    cancelOnMainLoop(t->cancel);
}

// One timer per transfer: arming replaces the one before, and 0 leaves none, so a 0 limit means no
// limit for that phase. The 10 s connect limit is replaced by the 20 s silence limit on the first
// activity.
void arm(Transfer* t, unsigned ms) {
    if (t->timer) g_source_remove(t->timer);
    t->timer = ms ? g_timeout_add(ms, &onTimeout, t) : 0;
}

void onActivity(SoupMessage*, gpointer data) {
    auto* t = static_cast<Transfer*>(data);
    // Runs on "wrote-headers" and "got-headers", so the silence limit takes over from the connect
    // limit.
    arm(t, t->options.ioTimeoutMs);
}

// Ends the transfer: with an error text it fails and removes the file.
void finish(Transfer* t, std::string failure, HttpError::Kind kind = HttpError::Kind::Network) {
    // Timer and signal handlers go first, so that nothing can reach t after it is deleted.
    if (t->timer) g_source_remove(t->timer);
    g_signal_handlers_disconnect_by_data(t->msg, t);
    if (t->external) {
        g_cancellable_disconnect(t->external, t->externalHandler);
        g_object_unref(t->external);
    }
    // A success is never rewritten: only an existing failure becomes Cancelled or Timeout.
    if (t->cancelledByCaller && !failure.empty()) {
        failure = "cancelled";
        kind = HttpError::Kind::Cancelled;
    } else if (t->timedOut && !failure.empty()) {
        failure = "timed out (" + std::string(t->timedOut) + ")";
        kind = HttpError::Kind::Timeout;
    }
    DownloadResult result;
    result.bytes = t->received;
    // Taken before the stream is closed; on failure it covers the bytes received so far.
    result.sha256 = g_checksum_get_string(t->sum);
    if (t->out) {
        GError* error = nullptr;
        // Closing flushes and can fail. That turns a success into a failure, but it never replaces
        // an earlier failure text.
        if (!g_output_stream_close(G_OUTPUT_STREAM(t->out), nullptr, &error) && failure.empty())
            failure = std::string("cannot write the file: ") + error->message;
        g_clear_error(&error);
        g_object_unref(t->out);
    }
    // On failure the file is removed when it was opened, or when its creation was under way and
    // nothing was at the path before. A file that was there before, and never opened, is kept.
    if (!failure.empty() && t->file && (t->out || (t->creating && !t->existedBefore)))
        g_file_delete(t->file, nullptr, nullptr);
    if (t->pending) g_bytes_unref(t->pending);
    if (t->in) g_object_unref(t->in);
    if (t->file) g_object_unref(t->file);
    g_checksum_free(t->sum);
    g_object_unref(t->msg);
    g_object_unref(t->cancel);
    g_object_unref(t->session);
    // The completion and label are taken out before delete, since the completion may resume the
    // waiting coroutine after t is gone.
    DownloadDone done = std::move(t->done);
    std::string label = t->label;
    delete t;
    if (failure.empty()) done(std::move(result));
    else done.fail(std::make_exception_ptr(HttpError("GET " + label + ": " + failure, kind)));
}

// Frees the GError it is given; the fallback is used when there is none.
std::string message(GError* error, const char* fallback) {
    std::string s = error ? error->message : fallback;
    g_clear_error(&error);
    return s;
}

void readMore(Transfer* t);

void onWritten(GObject* src, GAsyncResult* res, gpointer data) {
    auto* t = static_cast<Transfer*>(data);
    GError* error = nullptr;
    if (!g_output_stream_write_all_finish(G_OUTPUT_STREAM(src), res, nullptr, &error))
        return finish(t, "cannot write the file: " + message(error, "write failed"));
    // The piece is kept until the write ends, because the write reads straight from its data. Only
    // one read or one write is in flight at a time.
    g_bytes_unref(t->pending);
    t->pending = nullptr;
    if (t->progress) t->progress(t->received, t->total);
    readMore(t);
}

void onDownloadRead(GObject* src, GAsyncResult* res, gpointer data) {
    auto* t = static_cast<Transfer*>(data);
    GError* error = nullptr;
    GBytes* chunk = g_input_stream_read_bytes_finish(G_INPUT_STREAM(src), res, &error);
    if (!chunk) return finish(t, message(error, "read failed"));
    gsize n = 0;
    const void* p = g_bytes_get_data(chunk, &n);
    // An empty piece is the end of the body. With 1000 bytes announced and 600 received, this
    // fails with "ended after 600 of 1000 bytes".
    if (n == 0) {
        g_bytes_unref(chunk);
        if (t->total && t->received < *t->total)
            return finish(t, "the answer ended after " + std::to_string(t->received) + " of " +
                                 std::to_string(*t->total) + " bytes");
        return finish(t, {});
    }
    // Each piece that arrives restarts the silence limit.
    arm(t, t->options.ioTimeoutMs);
    t->received += n;
    // Checked before hashing and writing, so bytes past the cap never reach the file; 0 means no
    // cap. With a cap of 100000, the second 64 KiB piece brings the count to 131072 and fails.
    if (t->options.maxBytes && t->received > t->options.maxBytes) {
        g_bytes_unref(chunk);
        return finish(t, "the answer is larger than " + std::to_string(t->options.maxBytes) + " bytes");
    }
    g_checksum_update(t->sum, static_cast<const guchar*>(p), static_cast<gssize>(n));
    t->pending = chunk;
    g_output_stream_write_all_async(G_OUTPUT_STREAM(t->out), p, n, G_PRIORITY_DEFAULT, t->cancel, &onWritten, t);
}

void readMore(Transfer* t) {
    // Asks for at most 64 KiB per piece.
    g_input_stream_read_bytes_async(t->in, gsize{64} * 1024, G_PRIORITY_DEFAULT, t->cancel, &onDownloadRead, t);
}

void onOpened(GObject* src, GAsyncResult* res, gpointer data) {
    auto* t = static_cast<Transfer*>(data);
    GError* error = nullptr;
    t->out = g_file_replace_finish(G_FILE(src), res, &error);
    if (!t->out) return finish(t, "cannot create the file: " + message(error, "create failed"));
    // Reports 0 once the file is open, before the first read.
    if (t->progress) t->progress(0, t->total);
    readMore(t);
}

void onDownloadSent(GObject* src, GAsyncResult* res, gpointer data) {
    auto* t = static_cast<Transfer*>(data);
    GError* error = nullptr;
    t->in = soup_session_send_finish(SOUP_SESSION(src), res, &error);
    if (!t->in) return finish(t, message(error, "no answer"));
    guint status = soup_message_get_status(t->msg);
    // Any answer outside 2xx fails here, before the file is touched, so a file already at the path
    // stays as it was.
    if (status < 200 || status >= 300) {
        const char* reason = soup_message_get_reason_phrase(t->msg);
        return finish(t, "the server answered " + std::to_string(status) + (reason ? " " + std::string(reason) : ""));
    }
    SoupMessageHeaders* h = soup_message_get_response_headers(t->msg);
    if (soup_message_headers_get_encoding(h) == SOUP_ENCODING_CONTENT_LENGTH)
        t->total = static_cast<std::uint64_t>(soup_message_headers_get_content_length(h));
    // An announced length over the cap fails before any file is made.
    if (t->total && t->options.maxBytes && *t->total > t->options.maxBytes)
        return finish(t, "the answer is larger than " + std::to_string(t->options.maxBytes) + " bytes");
    arm(t, t->options.ioTimeoutMs);
    // Looked up just before the replace starts, so that finish can tell whether a failed creation
    // left a new file behind.
    t->existedBefore = g_file_query_exists(t->file, nullptr);
    t->creating = true;
    g_file_replace_async(t->file, nullptr, FALSE, G_FILE_CREATE_NONE, G_PRIORITY_DEFAULT, t->cancel, &onOpened, t);
}

// A plain function, so no lambda capture lives in a coroutine frame.
CallbackAwaiter<DownloadResult> start(std::string url, std::string path, HttpDownload::Progress progress,
                                      DownloadOptions options) {
    // Only http and https are taken. A URL that soup_message_new cannot parse gives null as well,
    // and both cases throw BadAddress before any transfer state exists.
    const char* scheme = g_uri_peek_scheme(url.c_str());
    bool web = scheme && (g_str_equal(scheme, "http") || g_str_equal(scheme, "https"));
    SoupMessage* msg = web ? soup_message_new("GET", url.c_str()) : nullptr;
    if (!msg) throw HttpError("GET: not a web address", HttpError::Kind::BadAddress);
    return CallbackAwaiter<DownloadResult>([=](DownloadDone done) {
        auto* t = new Transfer(std::move(done));
        // The body is saved as sent: no decoding, so the digest is the file's.
        t->session = soup_session_new_with_options("timeout", 0u, "user-agent", options.userAgent.c_str(), nullptr);
        soup_session_remove_feature_by_type(t->session, SOUP_TYPE_CONTENT_DECODER);
        t->msg = msg;
        t->label = describe(soup_message_get_uri(msg));
        t->file = g_file_new_for_path(path.c_str());
        t->options = options;
        t->progress = progress;
        g_signal_connect(msg, "wrote-headers", G_CALLBACK(&onActivity), t);
        g_signal_connect(msg, "got-headers", G_CALLBACK(&onActivity), t);
        // The connect limit runs from before the request is sent.
        arm(t, options.connectTimeoutMs);
        if (options.cancellable) {
            // Holds its own reference to the caller's cancellable; finish disconnects it and drops
            // the reference.
            t->external = G_CANCELLABLE(g_object_ref(options.cancellable->gobj()));
            // Runs at once when it was cancelled already.
            t->externalHandler = g_cancellable_connect(t->external, G_CALLBACK(&onDownloadCancelled), t, nullptr);
        }
        soup_session_send_async(t->session, msg, G_PRIORITY_DEFAULT, t->cancel, &onDownloadSent, t);
    });
}

} // namespace

Task<DownloadResult> HttpDownload::toFile(std::string url, std::string path, Progress progress) {
    // The same download with DownloadOptions{} (no size cap).
    return toFile(std::move(url), std::move(path), std::move(progress), DownloadOptions{});
}

Task<DownloadResult> HttpDownload::toFile(std::string url, std::string path, Progress progress,
                                          DownloadOptions options) {
    // Both the address error that start throws and the failure that finish passes on reach the
    // caller through this Task.
    co_return co_await start(std::move(url), std::move(path), std::move(progress), std::move(options));
}

} // namespace torvia
