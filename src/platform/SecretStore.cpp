// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SecretStore.hpp"

#include "platform/Async.hpp"

#include <libsecret/secret.h>

#include <cstring>

namespace torvia {

namespace {

// Owns the two GLib objects a libsecret call needs, the schema and the attribute table, and
// releases whichever were made when deleted. Each asynchronous call deletes it in its completion
// callback.
struct Call {
    SecretSchema* schema = nullptr;
    GHashTable* attributes = nullptr;
    ~Call() {
        if (schema) secret_schema_unref(schema);
        if (attributes) g_hash_table_unref(attributes);
    }
};

// The schema and the attribute table of one call; every attribute is a text.
Call* prepare(const std::string& name, const SecretStore::Attributes& attrs) {
    auto* c = new Call;
    // This table borrows the keys' c_str pointers without copying them. It is unreffed before
    // prepare returns, while attrs still holds those strings.
    GHashTable* types = g_hash_table_new(g_str_hash, g_str_equal);
    for (const auto& [key, value] : attrs)
        // NOLINTNEXTLINE(performance-no-int-to-ptr): GLib stores small numbers as pointers
        g_hash_table_insert(types, const_cast<char*>(key.c_str()), GINT_TO_POINTER(SECRET_SCHEMA_ATTRIBUTE_STRING));
    c->schema = secret_schema_newv(name.c_str(), SECRET_SCHEMA_NONE, types);
    g_hash_table_unref(types);
    // This table owns copies of both keys and values (g_free on each), so it does not depend on
    // attrs outliving the call.
    c->attributes = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    for (const auto& [key, value] : attrs)
        g_hash_table_insert(c->attributes, g_strdup(key.c_str()), g_strdup(value.c_str()));
    return c;
}

// Builds the SecretError the awaiter fails with, as "what: message", and frees the GError. A null
// error gives "unknown error".
std::exception_ptr failure(GError* error, const char* what) {
    std::string text = std::string(what) + ": " + (error ? error->message : "unknown error");
    g_clear_error(&error);
    return std::make_exception_ptr(SecretError(text));
}

template <typename T>
struct Pending {
    Call* call;
    typename CallbackAwaiter<T>::Completion done;
};

// Starts an asynchronous lookup. The completion resumes the awaiter with the text, or with nullopt
// when no error is reported and no secret comes back; on an error it fails with SecretError.
CallbackAwaiter<std::optional<std::string>> startLookup(const std::string& name, const SecretStore::Attributes& attrs) {
    return CallbackAwaiter<std::optional<std::string>>([name, attrs](auto done) {
        Call* call = prepare(name, attrs);
        secret_password_lookupv(
            call->schema, call->attributes, nullptr,
            [](GObject*, GAsyncResult* res, gpointer data) {
                auto* p = static_cast<Pending<std::optional<std::string>>*>(data);
                GError* error = nullptr;
                gchar* secret = secret_password_lookup_finish(res, &error);
                // done is copied out first because deleting p destroys its own copy. The Call is
                // freed before the coroutine resumes.
                auto done = p->done;
                delete p->call;
                delete p;
                if (error) return done.fail(failure(error, "Cannot read the keyring"));
                std::optional<std::string> out;
                if (secret) out.emplace(secret);
                // The text libsecret returned is freed with its own free function once it has been
                // copied into out.
                secret_password_free(secret);
                done(std::move(out));
            },
            new Pending<std::optional<std::string>>{call, done});
    });
}

// store and clear both end in a bool.
CallbackAwaiter<bool> startChange(const std::string& name, const SecretStore::Attributes& attrs,
                                  std::optional<std::pair<std::string, std::string>> labelAndSecret) {
    // One awaiter serves both changes. With a label and secret, the text is stored in the default
    // collection; without them, the items matching the attributes are cleared.
    return CallbackAwaiter<bool>([name, attrs, labelAndSecret](auto done) {
        Call* call = prepare(name, attrs);
        auto* pending = new Pending<bool>{call, done};
        if (labelAndSecret) {
            secret_password_storev(
                call->schema, call->attributes, SECRET_COLLECTION_DEFAULT, labelAndSecret->first.c_str(),
                labelAndSecret->second.c_str(), nullptr,
                [](GObject*, GAsyncResult* res, gpointer data) {
                    auto* p = static_cast<Pending<bool>*>(data);
                    GError* error = nullptr;
                    const bool ok = secret_password_store_finish(res, &error);
                    auto done = p->done;
                    delete p->call;
                    delete p;
                    // Store reports failure through its bool, so ok decides rather than error.
                    // failure() copes with a null error.
                    if (!ok) return done.fail(failure(error, "Cannot write the keyring"));
                    done(true);
                },
                pending);
        } else {
            secret_password_clearv(
                call->schema, call->attributes, nullptr,
                [](GObject*, GAsyncResult* res, gpointer data) {
                    auto* p = static_cast<Pending<bool>*>(data);
                    GError* error = nullptr;
                    const bool removed = secret_password_clear_finish(res, &error);
                    auto done = p->done;
                    delete p->call;
                    delete p;
                    // Clear's bool only tells whether anything was removed, so false without an
                    // error is still a success and resumes with false.
                    if (error) return done.fail(failure(error, "Cannot write the keyring"));
                    done(removed);
                },
                pending);
        }
    });
}

// Overwrites the string's bytes through a volatile pointer, so the writes are not dropped as dead
// stores, then empties the string.
void wipe(std::string& s) {
    volatile char* p = s.data();
    for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
    s.clear();
}

} // namespace

SecretStore::SecretStore(std::string schema) : schema_(std::move(schema)) {}

Task<std::optional<std::string>> SecretStore::lookup(Attributes attributes) const {
    co_return co_await startLookup(schema_, attributes);
}

Task<void> SecretStore::store(Attributes attributes, std::string label, std::string secret) const {
    // make_pair copies secret into the awaiter, so wiping the parameter on the next line leaves
    // the text that gets stored unchanged.
    auto change = startChange(schema_, attributes, std::make_pair(std::move(label), secret));
    wipe(secret);
    co_await change;
}

// The bool telling whether anything was removed is dropped here.
Task<void> SecretStore::clear(Attributes attributes) const { co_await startChange(schema_, attributes, std::nullopt); }

} // namespace torvia
