// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/LoopbackServer.hpp"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <stdexcept>

namespace torvia::test {

// A libsoup HTTP server for tests. dispatch records each request as a LoopbackRequest, then picks
// the handler for that exact path, or else the fallback, or else a 404. It answers at once, after
// a delay, or with a trickle that never ends. Delayed and trickled answers keep a heap Pending
// that holds a reference to the message, a timer and a "finished" handler. release tears these
// down, whether it is called from the timer, the client leaving, down() or the destructor. The
// reply builders return changed copies, so they chain, as in json(body).slow(100).
std::string LoopbackRequest::header(const std::string& name) const {
    for (const auto& [k, v] : headers)
        if (g_ascii_strcasecmp(k.c_str(), name.c_str()) == 0) return v;
    return {};
}

std::string LoopbackRequest::param(const std::string& name) const {
    if (query.empty()) return {};
    // Splits only on '&'. WWW_FORM also turns '+' into a space and decodes percent escapes. A
    // query the call cannot parse gives a null table, so the result is empty, the same as for an
    // absent name.
    GHashTable* t = g_uri_parse_params(query.c_str(), -1, "&", G_URI_PARAMS_WWW_FORM, nullptr);
    if (!t) return {};
    std::string out;
    if (auto* v = static_cast<const char*>(g_hash_table_lookup(t, name.c_str()))) out = v;
    g_hash_table_unref(t);
    return out;
}

LoopbackReply LoopbackReply::json(std::string body) {
    LoopbackReply r;
    r.body = std::move(body);
    return r;
}

LoopbackReply LoopbackReply::error(int status, std::string body) {
    LoopbackReply r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

LoopbackReply LoopbackReply::garbage() {
    LoopbackReply r;
    r.contentType = "text/html";
    r.body = "<html><body>502 upstream \x01\x02 {\"f\": [unterminated";
    return r;
}

LoopbackReply LoopbackReply::slow(unsigned ms) const {
    // Copies *this so the call can chain onto json() or error() without changing the reply it was
    // called on.
    LoopbackReply r = *this;
    r.delayMs = ms;
    return r;
}

LoopbackReply LoopbackReply::trickle(unsigned everyMs) const {
    LoopbackReply r = *this;
    r.trickleMs = everyMs;
    return r;
}

// Heap-allocated and listed in pending_ until release deletes it. A timer of 0 means no GLib
// source is left to remove.
struct LoopbackServer::Pending {
    LoopbackServer* owner;
    SoupServerMessage* msg;
    LoopbackReply reply;
    guint timer = 0;
    gulong finishedId = 0;
    // Taken modulo the body size, so the body repeats: for "ab", bytes go a, b, a, b and so on.
    size_t sent = 0; // bytes trickled so far
};

namespace {

void collectHeader(const char* name, const char* value, gpointer data) {
    static_cast<std::vector<std::pair<std::string, std::string>>*>(data)->emplace_back(name, value);
}

void setReply(SoupServerMessage* msg, const LoopbackReply& reply) {
    soup_server_message_set_status(msg, static_cast<guint>(reply.status), nullptr);
    SoupMessageHeaders* h = soup_server_message_get_response_headers(msg);
    // Uses replace, so a reply header overrides any header of the same name already set. The body
    // is copied, so the reply may go away after this.
    for (const auto& [k, v] : reply.headers) soup_message_headers_replace(h, k.c_str(), v.c_str());
    soup_server_message_set_response(msg, reply.contentType.c_str(), SOUP_MEMORY_COPY, reply.body.data(),
                                     reply.body.size());
}

void onRequest(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer self) {
    static_cast<LoopbackServer*>(self)->dispatch(msg, path);
}

gboolean onDelayOver(gpointer data) {
    auto* p = static_cast<LoopbackServer::Pending*>(data);
    // Zeroed first because returning G_SOURCE_REMOVE already drops this source; without it,
    // release would remove it a second time.
    p->timer = 0;
    setReply(p->msg, p->reply);
    // The status and body are set before unpausing, so libsoup sends the whole answer at once.
    soup_server_message_unpause(p->msg);
    p->owner->release(p);
    return G_SOURCE_REMOVE;
}

// One more byte of a trickled body; it never ends.
gboolean onTrickle(gpointer data) {
    auto* p = static_cast<LoopbackServer::Pending*>(data);
    // A single space stands in for an empty body, so the modulo below never divides by zero.
    const std::string& body = p->reply.body.empty() ? std::string(" ") : p->reply.body;
    const char byte = body[p->sent++ % body.size()];
    soup_message_body_append(soup_server_message_get_response_body(p->msg), SOUP_MEMORY_COPY, &byte, 1);
    // Chunked encoding with no final chunk keeps the response open; each unpause lets libsoup
    // write the byte just added.
    soup_server_message_unpause(p->msg);
    return G_SOURCE_CONTINUE;
}

// The client went away (or the server closed) before the delayed answer.
void onFinished(SoupServerMessage*, gpointer data) {
    auto* p = static_cast<LoopbackServer::Pending*>(data);
    // If the timer has already released this Pending, release finds nothing and returns.
    p->owner->release(p);
}

} // namespace

LoopbackServer::LoopbackServer() {
    server_ = soup_server_new(nullptr, nullptr);
    GError* error = nullptr;
    if (!soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
        std::string m = error ? error->message : "listen failed";
        g_clear_error(&error);
        g_object_unref(server_);
        throw std::runtime_error("loopback server: " + m);
    }
    GSList* uris = soup_server_get_uris(server_);
    // Read from the first listening URI; it stays 0 if there is none.
    if (uris) port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    // A null path matches every request; dispatch does the exact path lookup itself.
    soup_server_add_handler(server_, nullptr, &onRequest, this, nullptr);
}

LoopbackServer::~LoopbackServer() {
    while (!pending_.empty()) release(pending_.back());
    soup_server_disconnect(server_);
    g_object_unref(server_);
}

std::string LoopbackServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

void LoopbackServer::on(const std::string& path, Handler handler) { handlers_[path] = std::move(handler); }

void LoopbackServer::on(const std::string& path, LoopbackReply fixed) {
    handlers_[path] = [fixed](const LoopbackRequest&) { return fixed; };
}

void LoopbackServer::onAny(Handler handler) { fallback_ = std::move(handler); }

void LoopbackServer::down() {
    while (!pending_.empty()) release(pending_.back());
    // Closes the listening socket and open connections. Handlers and recorded requests stay, so
    // hits() still counts.
    soup_server_disconnect(server_);
}

int LoopbackServer::hits(const std::string& path) const {
    return static_cast<int>(
        std::count_if(requests_.begin(), requests_.end(), [&](const LoopbackRequest& r) { return r.path == path; }));
}

void LoopbackServer::dispatch(SoupServerMessage* msg, const char* path) {
    LoopbackRequest req;
    req.method = soup_server_message_get_method(msg);
    req.path = path ? path : "/";
    if (const char* q = g_uri_get_query(soup_server_message_get_uri(msg))) req.query = q;
    soup_message_headers_foreach(soup_server_message_get_request_headers(msg), &collectHeader, &req.headers);
    // Flattened and assigned with its length, so a body with NUL bytes stays whole.
    GBytes* body = soup_message_body_flatten(soup_server_message_get_request_body(msg));
    gsize n = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(body, &n));
    req.body.assign(data ? data : "", n);
    g_bytes_unref(body);
    // Recorded before the handler runs, so hits() called inside a handler already counts this
    // request.
    requests_.push_back(req);

    LoopbackReply reply;
    auto it = handlers_.find(req.path);
    if (it != handlers_.end()) reply = it->second(req);
    else if (fallback_) reply = fallback_(req);
    else reply = LoopbackReply::error(404, "{\"message\":\"Not Found\"}");

    // Checked before delayMs, so a reply with both only trickles. Only the status and content type
    // are set here.
    if (reply.trickleMs) {
        soup_server_message_set_status(msg, static_cast<guint>(reply.status), nullptr);
        SoupMessageHeaders* h = soup_server_message_get_response_headers(msg);
        soup_message_headers_set_encoding(h, SOUP_ENCODING_CHUNKED);
        soup_message_headers_set_content_type(h, reply.contentType.c_str(), nullptr);
        auto* p = new Pending{this, msg, reply};
        // The reference keeps msg valid for as long as the timer and the signal hold its pointer.
        g_object_ref(msg);
        p->finishedId = g_signal_connect(msg, "finished", G_CALLBACK(&onFinished), p);
        p->timer = g_timeout_add(reply.trickleMs, &onTrickle, p);
        pending_.push_back(p);
        return;
    }
    if (reply.delayMs == 0) {
        setReply(msg, reply);
        return;
    }
    auto* p = new Pending{this, msg, reply};
    g_object_ref(msg);
    // Paused so libsoup does not send an empty answer once this callback returns; onDelayOver
    // unpauses it.
    soup_server_message_pause(msg);
    p->finishedId = g_signal_connect(msg, "finished", G_CALLBACK(&onFinished), p);
    p->timer = g_timeout_add(reply.delayMs, &onDelayOver, p);
    pending_.push_back(p);
}

void LoopbackServer::release(Pending* p) {
    auto it = std::find(pending_.begin(), pending_.end(), p);
    // Guards against releasing the same Pending twice; a second call does nothing.
    if (it == pending_.end()) return;
    pending_.erase(it);
    if (p->timer) g_source_remove(p->timer);
    g_signal_handler_disconnect(p->msg, p->finishedId);
    g_object_unref(p->msg);
    delete p;
}

// Binds a socket to an ephemeral loopback port and closes it without listening, so a connection to
// that port should be refused. Port 9 is used when creating the socket or binding fails.
std::string LoopbackServer::closedPortUrl() {
    GError* error = nullptr;
    GSocket* s = g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, &error);
    if (!s) {
        g_clear_error(&error);
        return "http://127.0.0.1:9";
    }
    GInetAddress* lo = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* any = g_inet_socket_address_new(lo, 0);
    int port = 9;
    if (g_socket_bind(s, any, FALSE, &error)) {
        GSocketAddress* bound = g_socket_get_local_address(s, nullptr);
        if (bound) {
            port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
            g_object_unref(bound);
        }
    }
    g_clear_error(&error);
    g_socket_close(s, nullptr); // bound but never listening, then closed
    g_object_unref(s);
    g_object_unref(any);
    g_object_unref(lo);
    return "http://127.0.0.1:" + std::to_string(port);
}

} // namespace torvia::test
