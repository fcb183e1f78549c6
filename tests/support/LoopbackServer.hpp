// SPDX-License-Identifier: GPL-3.0-or-later
// A web server inside the test process, on 127.0.0.1 and a free port, served
// from the default main context (so it answers while a test runs the loop,
// e.g. inside runUntilDone). Tests register one handler per path and answer
// in the shape of the real service; a reply can be slow, an error status or
// garbage, and the whole server can go down (its port then refuses).
#pragma once

#include "support/MainLoop.hpp"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

typedef struct _SoupServer SoupServer;
typedef struct _SoupServerMessage SoupServerMessage;

namespace torvia::test {

struct LoopbackRequest {
    std::string method;
    std::string path;
    std::string query; // raw, without "?"
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // First header of that name (case-insensitive), or empty.
    std::string header(const std::string& name) const;
    // One decoded query value, or empty.
    std::string param(const std::string& name) const;
};

struct LoopbackReply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    unsigned delayMs = 0; // answer only after this long
    // Above 0: the body is sent one byte every trickleMs, over and over,
    // and never ends (a server that holds the client open).
    unsigned trickleMs = 0;

    static LoopbackReply json(std::string body);
    static LoopbackReply error(int status, std::string body = "{\"message\":\"error\"}");
    // Not JSON, not anything: a server answering nonsense with 200.
    static LoopbackReply garbage();
    LoopbackReply slow(unsigned ms) const;
    LoopbackReply trickle(unsigned everyMs) const;
};

class LoopbackServer {
public:
    using Handler = std::function<LoopbackReply(const LoopbackRequest&)>;

    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // "http://127.0.0.1:<port>", no trailing slash.
    std::string baseUrl() const;
    int port() const { return port_; }

    // Answers requests for exactly this path (query ignored).
    void on(const std::string& path, Handler handler);
    void on(const std::string& path, LoopbackReply fixed);
    // Answers every path without a handler of its own (else 404).
    void onAny(Handler handler);

    // Stops listening and drops open connections: the port refuses from now on.
    void down();

    const std::vector<LoopbackRequest>& requests() const { return requests_; }
    int hits(const std::string& path) const;

    // An address on 127.0.0.1 where nothing listens.
    static std::string closedPortUrl();

    // Internal: called from the server's callbacks.
    struct Pending;
    void dispatch(SoupServerMessage* msg, const char* path);
    void release(Pending* p);

private:
    SoupServer* server_ = nullptr;
    int port_ = 0;
    std::map<std::string, Handler> handlers_;
    Handler fallback_;
    std::vector<LoopbackRequest> requests_;
    std::vector<Pending*> pending_;
};

} // namespace torvia::test
