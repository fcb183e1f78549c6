// SPDX-License-Identifier: GPL-3.0-or-later
// A web server on 127.0.0.1 that takes connections and reads requests but
// never answers: a hung web service, as a client sees it. It counts the
// connections still open, so a test sees a client give up or be killed (the
// connection closes) without waiting for any time limit of the client.
// Served from the default main context, like LoopbackServer.
#pragma once

#include <memory>
#include <string>

typedef struct _GSocketService GSocketService;

namespace torvia::test {

class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    // "http://127.0.0.1:<port>", no trailing slash.
    std::string baseUrl() const;
    // Connections taken so far, and those whose client has not closed yet.
    int accepted() const;
    int open() const;

    struct Counts;

private:
    GSocketService* service_ = nullptr;
    int port_ = 0;
    std::shared_ptr<Counts> counts_;
};

} // namespace torvia::test
