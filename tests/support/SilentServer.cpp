// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/SilentServer.hpp"

#include <gio/gio.h>

#include <stdexcept>

namespace torvia::test {

// The server and every connection share these counts and the cancellable. A connection can outlive
// the server and still decrement open when its read ends.
struct SilentServer::Counts {
    int accepted = 0;
    int open = 0;
    GCancellable* stop = g_cancellable_new();
    ~Counts() { g_object_unref(stop); }
};

namespace {

// One connection, read until its client closes it (or the server goes).
struct Connection {
    std::shared_ptr<SilentServer::Counts> counts;
    GSocketConnection* socket;
    // The bytes read are thrown away. Reading only keeps the connection open without ever
    // answering.
    char buffer[4096];
};

void readMore(Connection* c);

void onRead(GObject* stream, GAsyncResult* result, gpointer data) {
    auto* c = static_cast<Connection*>(data);
    // Errors are not kept. A result of 0 (end of stream) or -1 (an error, including the
    // cancellation from the destructor) both mean the connection is over.
    const gssize n = g_input_stream_read_finish(G_INPUT_STREAM(stream), result, nullptr);
    if (n > 0) {
        // Data arrived, so the next read is queued. The request is never answered.
        readMore(c);
        return;
    }
    // End of stream or an error: the client has gone.
    --c->counts->open;
    // This closes the socket and drops the reference taken in onIncoming, then frees the
    // connection. Nothing refers to it afterwards.
    g_io_stream_close(G_IO_STREAM(c->socket), nullptr, nullptr);
    g_object_unref(c->socket);
    delete c;
}

void readMore(Connection* c) {
    GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(c->socket));
    // Passing stop lets the destructor end every pending read at once.
    g_input_stream_read_async(in, c->buffer, sizeof c->buffer, G_PRIORITY_DEFAULT, c->counts->stop, &onRead, c);
}

gboolean onIncoming(GSocketService*, GSocketConnection* socket, GObject*, gpointer data) {
    // Data is the heap shared_ptr given at connect time. It keeps the counts alive for as long as
    // the handler is connected.
    auto& counts = *static_cast<std::shared_ptr<SilentServer::Counts>*>(data);
    ++counts->accepted;
    ++counts->open;
    // The service drops its reference to the connection once the handler returns, so one is taken
    // here. Returning TRUE marks the connection as handled.
    readMore(new Connection{counts, G_SOCKET_CONNECTION(g_object_ref(socket)), {}});
    return TRUE;
}

// This runs when the handler is disconnected, as the service goes away. It deletes the shared_ptr
// copy made for the handler.
void freeCounts(gpointer data, GClosure*) { delete static_cast<std::shared_ptr<SilentServer::Counts>*>(data); }

} // namespace

SilentServer::SilentServer() : counts_(std::make_shared<Counts>()) {
    service_ = g_socket_service_new();
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    // Port 0 lets the system pick a free port. The address actually bound comes back in bound.
    GSocketAddress* any = g_inet_socket_address_new(loopback, 0);
    GSocketAddress* bound = nullptr;
    GError* error = nullptr;
    const bool listening = g_socket_listener_add_address(G_SOCKET_LISTENER(service_), any, G_SOCKET_TYPE_STREAM,
                                                         G_SOCKET_PROTOCOL_TCP, nullptr, &bound, &error);
    g_object_unref(any);
    g_object_unref(loopback);
    // A constructor that throws runs no destructor, so the service is released here before the
    // exception.
    if (!listening) {
        std::string why = error ? error->message : "cannot listen";
        g_clear_error(&error);
        g_object_unref(service_);
        throw std::runtime_error("silent server: " + why);
    }
    // The port is read from the bound address, not from the requested port 0.
    port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
    g_object_unref(bound);
    g_signal_connect_data(service_, "incoming", G_CALLBACK(&onIncoming), new std::shared_ptr<Counts>(counts_),
                          &freeCounts, GConnectFlags(0));
    g_socket_service_start(service_);
}

SilentServer::~SilentServer() {
    g_socket_service_stop(service_);
    // Stopping only ends accepting. Closing the listener also releases the port.
    g_socket_listener_close(G_SOCKET_LISTENER(service_));
    // The reads end with an error at the next turns of the loop and free
    // their connections (they hold the counts, not the server).
    g_cancellable_cancel(counts_->stop);
    g_object_unref(service_);
}

std::string SilentServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
// Both counts change only as the main loop runs the handlers. A closed client shows in open() only
// after a turn of the default context.
int SilentServer::accepted() const { return counts_->accepted; }
int SilentServer::open() const { return counts_->open; }

} // namespace torvia::test
