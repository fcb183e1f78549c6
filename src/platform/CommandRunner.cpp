// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/CommandRunner.hpp"

#include "platform/Async.hpp"
#include "platform/FileIO.hpp"

#include <gio/gio.h>
#include <glibmm/shell.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <sstream>

namespace torvia {

std::vector<std::string> CommandResult::lines() const {
    std::vector<std::string> v;
    std::string cur;
    std::istringstream in(out);
    while (std::getline(in, cur)) v.push_back(cur);
    return v;
}

CommandRunner::CommandRunner() : CommandRunner(CommandOptions{}) {}

CommandRunner::CommandRunner(CommandOptions options) : options_(std::move(options)) {}

std::vector<std::string> CommandRunner::split(const std::string& line) {
    try {
        return Glib::shell_parse_argv(line);
    } catch (const Glib::ShellError& e) {
        throw CommandError("Cannot read command line \"" + line + "\": " + e.what(), -1);
    }
}

std::string CommandRunner::mask(std::string text) const {
    for (const auto& m : options_.masked) {
        if (m.empty()) continue;
        for (size_t pos = text.find(m); pos != std::string::npos; pos = text.find(m, pos + 8))
            text.replace(pos, m.size(), "********");
    }
    return text;
}

namespace {

std::string quoteForEcho(const std::string& a) {
    if (!a.empty() && a.find_first_of(" \t\n'\"\\$`*?[]{}()<>|&;#~") == std::string::npos) return a;
    gchar* q = g_shell_quote(a.c_str());
    std::string s(q);
    g_free(q);
    return s;
}

// The echo shows at most this much of each output, and a failure's text at
// most a few of its lines: a program that floods its output (a download of
// garbage, a copy failing file after file on a full disk) must neither hold
// the main loop while all of it is printed nor bury the reason.
constexpr std::size_t kEchoCap = std::size_t{16} * 1024;
constexpr std::size_t kDetailLines = 6;
constexpr std::size_t kDetailCap = 2048;
constexpr std::size_t kShownCap = 200;

std::size_t longestMasked(const CommandRunner& runner) {
    std::size_t longest = 0;
    for (const auto& m : runner.options().masked) longest = std::max(longest, m.size());
    return longest;
}

// At most `cap` bytes of text with every masked value replaced; the masking
// sees a little more than is kept, so no value is cut in half.
std::string maskedPrefix(const CommandRunner& runner, const std::string& text, std::size_t cap) {
    if (text.size() <= cap) return runner.mask(text);
    std::string shown = runner.mask(text.substr(0, cap + longestMasked(runner)));
    shown.resize(std::min(shown.size(), cap));
    return shown;
}

std::string echoText(const CommandRunner& runner, const std::string& text) {
    std::string shown = maskedPrefix(runner, text, kEchoCap);
    if (text.size() > kEchoCap) shown += "\n... (" + std::to_string(text.size() - kEchoCap) + " more bytes not shown)";
    return shown;
}

// The first lines of a failure's output, masked, for its message.
std::string failureDetail(const CommandRunner& runner, const std::string& text) {
    std::size_t end = 0, lines = 0;
    while (end < text.size() && end < kDetailCap && lines < kDetailLines) {
        const std::size_t nl = text.find('\n', end);
        end = nl == std::string::npos ? text.size() : nl + 1;
        ++lines;
    }
    end = std::min(end, kDetailCap);
    std::string detail = maskedPrefix(runner, text.substr(0, std::min(text.size(), end + longestMasked(runner))), end);
    while (!detail.empty() && (detail.back() == '\n' || detail.back() == ' ')) detail.pop_back();
    if (end < text.size()) {
        const auto more = std::count(text.begin() + static_cast<std::ptrdiff_t>(end), text.end(), '\n') +
                          (text.back() != '\n' ? 1 : 0);
        detail += "\n(and " + std::to_string(more) + " more lines)";
    }
    return detail;
}

struct Outcome {
    bool started = false;
    bool timedOut = false;
    bool overflowed = false;
    bool cancelled = false;
    std::string startError;
    int status = 0;
    std::string out;
    std::string err;
};

struct SpawnCtx {
    GSubprocess* proc;
    CallbackAwaiter<Outcome>::Completion done;
    GCancellable* cancel = nullptr;
    guint timer = 0;
    bool timedOut = false;
    GCancellable* external = nullptr; // the caller's
    gulong externalHandler = 0;
    bool cancelled = false;
    // The output read so far, the parts still going (the two readers, the
    // writer of standard input, the wait for the end) and the first failure.
    std::size_t cap = 0;
    std::string out, err;
    int pending = 0;
    bool overflowed = false;
    bool waited = false;
    std::string readError;
    GBytes* input = nullptr;
};

void finishRun(SpawnCtx* ctx);

void partDone(SpawnCtx* ctx) {
    if (--ctx->pending == 0) finishRun(ctx);
}

// A reader's buffer went past the cap: the program is stopped and the
// reading given up.
void stopForOverflow(SpawnCtx* ctx) {
    if (ctx->overflowed || ctx->cancelled || ctx->timedOut) return;
    ctx->overflowed = true;
    g_subprocess_force_exit(ctx->proc);
    g_cancellable_cancel(ctx->cancel);
}

struct ReadPart {
    SpawnCtx* ctx;
    GInputStream* stream;
    std::string* into;
};

void readNext(ReadPart* part);

void onOutputRead(GObject* src, GAsyncResult* res, gpointer data) {
    auto* part = static_cast<ReadPart*>(data);
    SpawnCtx* ctx = part->ctx;
    GError* error = nullptr;
    GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(src), res, &error);
    if (!bytes) {
        if (error && !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) && ctx->readError.empty())
            ctx->readError = error->message;
        g_clear_error(&error);
        delete part;
        partDone(ctx);
        return;
    }
    gsize n = 0;
    const char* p = static_cast<const char*>(g_bytes_get_data(bytes, &n));
    if (n == 0) {
        g_bytes_unref(bytes);
        delete part;
        partDone(ctx);
        return;
    }
    const std::size_t room = ctx->cap - std::min(ctx->cap, part->into->size());
    part->into->append(p, std::min<std::size_t>(n, room));
    g_bytes_unref(bytes);
    if (n > room) {
        stopForOverflow(ctx);
        delete part;
        partDone(ctx);
        return;
    }
    readNext(part);
}

void readNext(ReadPart* part) {
    g_input_stream_read_bytes_async(part->stream, gsize{64} * 1024, G_PRIORITY_DEFAULT, part->ctx->cancel,
                                    &onOutputRead, part);
}

void onInputWritten(GObject* src, GAsyncResult* res, gpointer data) {
    auto* ctx = static_cast<SpawnCtx*>(data);
    // A program that ends without reading all its input is no failure.
    g_output_stream_splice_finish(G_OUTPUT_STREAM(src), res, nullptr);
    partDone(ctx);
}

void onWaited(GObject* src, GAsyncResult* res, gpointer data) {
    auto* ctx = static_cast<SpawnCtx*>(data);
    ctx->waited = g_subprocess_wait_finish(G_SUBPROCESS(src), res, nullptr) != 0;
    partDone(ctx);
}

// The caller cancelled: the program is killed and the reading given up, as
// at the time limit (a moment later: this runs inside the caller's
// "cancelled" signal).
void onCommandCancelled(GCancellable*, gpointer data) {
    auto* ctx = static_cast<SpawnCtx*>(data);
    if (ctx->cancelled || ctx->timedOut) return;
    ctx->cancelled = true;
    g_subprocess_force_exit(ctx->proc);
    cancelOnMainLoop(ctx->cancel);
}

// The time limit passed: the program is killed, and the reading of its
// output given up (a child it started may still hold the pipes open).
gboolean onTimeLimit(gpointer data) {
    auto* ctx = static_cast<SpawnCtx*>(data);
    ctx->timer = 0;
    if (ctx->cancelled) return G_SOURCE_REMOVE;
    ctx->timedOut = true;
    g_subprocess_force_exit(ctx->proc);
    g_cancellable_cancel(ctx->cancel);
    return G_SOURCE_REMOVE;
}

void finishRun(SpawnCtx* ctx) {
    if (ctx->timer) g_source_remove(ctx->timer);
    ctx->timer = 0;
    if (ctx->external) {
        g_cancellable_disconnect(ctx->external, ctx->externalHandler);
        g_object_unref(ctx->external);
    }
    Outcome o;
    o.started = true;
    o.timedOut = ctx->timedOut;
    o.cancelled = ctx->cancelled;
    o.overflowed = ctx->overflowed;
    o.out = std::move(ctx->out);
    o.err = std::move(ctx->err);
    if (!ctx->readError.empty() && !o.timedOut && !o.cancelled && !o.overflowed) {
        o.startError = ctx->readError;
        o.status = -1;
    } else if (!o.timedOut && !o.cancelled && !o.overflowed) {
        if (!ctx->waited) o.status = -1;
        else if (g_subprocess_get_if_exited(ctx->proc)) o.status = g_subprocess_get_exit_status(ctx->proc);
        else o.status = 128 + g_subprocess_get_term_sig(ctx->proc);
    }
    if (ctx->input) g_bytes_unref(ctx->input);
    g_object_unref(ctx->proc);
    g_object_unref(ctx->cancel);
    auto done = ctx->done;
    delete ctx;
    done(std::move(o));
}

// Reads the program's output and waits for its end, once it runs.
void watchProcess(GSubprocess* proc, const CommandOptions& opts, CallbackAwaiter<Outcome>::Completion done) {
    auto* ctx = new SpawnCtx{proc, done, g_cancellable_new()};
    ctx->cap = opts.outputCap;
    if (opts.timeoutMs) ctx->timer = g_timeout_add(opts.timeoutMs, &onTimeLimit, ctx);
    if (opts.cancellable) {
        // One cancelled while the program was being started is stopped now.
        ctx->external = G_CANCELLABLE(g_object_ref(opts.cancellable->gobj()));
        ctx->externalHandler = g_cancellable_connect(ctx->external, G_CALLBACK(&onCommandCancelled), ctx, nullptr);
    }
    // Every part is counted before any starts: one that ends at once
    // must not finish the run while others are still to come.
    ctx->pending = 3 + (opts.input ? 1 : 0);
    if (opts.input) {
        ctx->input = g_bytes_new(opts.input->data(), opts.input->size());
        GInputStream* from = g_memory_input_stream_new_from_bytes(ctx->input);
        g_output_stream_splice_async(
            g_subprocess_get_stdin_pipe(proc), from,
            GOutputStreamSpliceFlags(G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE | G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET),
            G_PRIORITY_DEFAULT, ctx->cancel, &onInputWritten, ctx);
        g_object_unref(from);
    }
    readNext(new ReadPart{ctx, g_subprocess_get_stdout_pipe(proc), &ctx->out});
    readNext(new ReadPart{ctx, g_subprocess_get_stderr_pipe(proc), &ctx->err});
    // Not cancelled with the reading: the program is always reaped.
    g_subprocess_wait_async(proc, nullptr, &onWaited, ctx);
}

// One program being started on a thread of its own.
struct Launch {
    GSubprocessLauncher* launcher;
    std::vector<std::string> argv;
    CommandOptions opts;
    CallbackAwaiter<Outcome>::Completion done;
    GSubprocess* proc = nullptr;
    std::string error;
};

// Off the main loop: starting a program forks this process and waits until
// the child has found and executed the program, which on a busy machine
// takes tens of milliseconds, during which the window would not draw.
void spawnOnThread(GTask* task, gpointer, gpointer data, GCancellable*) {
    auto* launch = static_cast<Launch*>(data);
    std::vector<const char*> cargv;
    for (const auto& a : launch->argv) cargv.push_back(a.c_str());
    cargv.push_back(nullptr);
    GError* error = nullptr;
    launch->proc = g_subprocess_launcher_spawnv(launch->launcher, cargv.data(), &error);
    if (!launch->proc) launch->error = error ? error->message : "cannot start";
    g_clear_error(&error);
    g_task_return_boolean(task, TRUE);
}

// Back on the main loop, which owns the launch from here (the thread is done
// with it).
void onSpawned(GObject*, GAsyncResult*, gpointer data) {
    std::unique_ptr<Launch> launch(static_cast<Launch*>(data));
    g_object_unref(launch->launcher);
    if (!launch->proc) {
        Outcome bad;
        bad.status = -1;
        bad.startError = launch->error;
        launch->done(bad);
    } else {
        watchProcess(launch->proc, launch->opts, launch->done);
    }
}

// Starts the program; a plain function so that no lambda capture lives in a
// coroutine frame.
CallbackAwaiter<Outcome> startProcess(std::vector<std::string> argv, CommandOptions opts) {
    return CallbackAwaiter<Outcome>(
        [argv = std::move(argv), opts = std::move(opts)](CallbackAwaiter<Outcome>::Completion done) {
            if (opts.cancellable && opts.cancellable->is_cancelled()) {
                Outcome gone;
                gone.cancelled = true;
                invokeOnMainLoop([done, gone] { done(gone); });
                return;
            }
            GSubprocessFlags flags = GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_PIPE |
                                                      (opts.input ? G_SUBPROCESS_FLAGS_STDIN_PIPE : 0));
            GSubprocessLauncher* launcher = g_subprocess_launcher_new(flags);
            if (opts.workingDir) g_subprocess_launcher_set_cwd(launcher, opts.workingDir->c_str());
            for (const auto& [name, value] : opts.environment)
                g_subprocess_launcher_setenv(launcher, name.c_str(), value.c_str(), TRUE);
            // The rest follows on the main loop (the task's callback runs where
            // it was made).
            auto* launch = new Launch{launcher, argv, opts, done};
            GTask* task = g_task_new(nullptr, nullptr, &onSpawned, launch);
            g_task_set_task_data(task, launch, nullptr);
            g_task_run_in_thread(task, &spawnOnThread);
            g_object_unref(task);
        });
}

} // namespace

Task<CommandResult> CommandRunner::doRun(CommandRunner self, std::vector<std::string> argv) {
    if (argv.empty()) throw CommandError("Empty command", -1);
    std::string shown;
    for (const auto& a : argv) shown += (shown.empty() ? "" : " ") + quoteForEcho(a);
    shown = self.mask(shown);
    if (self.options_.echo) std::cout << "$ " << shown << std::endl;

    Outcome o = co_await startProcess(argv, self.options_);

    if (self.options_.echo) {
        for (const std::string* text : {&o.out, &o.err}) {
            if (text->empty()) continue;
            const std::string echoed = echoText(self, *text);
            std::cout << echoed << (echoed.back() == '\n' ? "" : "\n");
        }
        std::cout.flush();
    }
    if (o.cancelled) throw Cancelled(shown + " was cancelled");
    if (o.overflowed) {
        throw CommandError(shown + " was stopped: it printed more than " +
                               std::to_string(self.options_.outputCap >> 20) + " MB",
                           -1, self.mask(o.out.substr(0, kDetailCap)), self.mask(o.err.substr(0, kDetailCap)));
    }
    if (o.timedOut) {
        // Like a program that cannot be started, one that was stopped has
        // no outcome to hand back.
        throw CommandError(shown + " was stopped: no end after " + std::to_string(self.options_.timeoutMs) + " ms", -1,
                           self.mask(o.out), self.mask(o.err));
    }
    if (!o.startError.empty()) {
        // A program that cannot be started fails whether or not the caller
        // asked for failures to raise: there is no outcome to hand back.
        throw CommandError(argv[0] + ": cannot run: " + self.mask(o.startError), -1);
    }
    if (o.status != 0 && self.options_.raiseOnFailure) {
        // A long command line (a copy of many files) is cut, so that the
        // reason after it stays in view.
        std::string msg = (shown.size() > kShownCap ? shown.substr(0, kShownCap) + " ..." : shown) +
                          " failed with exit status " + std::to_string(o.status);
        std::string detail = failureDetail(self, o.err.empty() ? o.out : o.err);
        if (!detail.empty()) msg += ": " + detail;
        throw CommandError(msg, o.status, self.mask(o.out), self.mask(o.err));
    }
    co_return CommandResult{o.status, std::move(o.out), std::move(o.err)};
}

Task<CommandResult> CommandRunner::doRunScript(CommandRunner self, std::string script) {
    CommandResult all;
    std::istringstream in(script);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        CommandResult r = co_await self.run(split(line));
        all.exitStatus = r.exitStatus;
        all.out += r.out;
        all.err += r.err;
    }
    co_return all;
}

Task<std::string> CommandRunner::doText(CommandRunner self, std::vector<std::string> argv) {
    CommandResult r = co_await self.run(std::move(argv));
    co_return r.out;
}

Task<std::vector<std::string>> CommandRunner::doLines(CommandRunner self, std::vector<std::string> argv) {
    CommandResult r = co_await self.run(std::move(argv));
    co_return r.lines();
}

Task<CommandResult> CommandRunner::doRemoveTree(CommandRunner self, std::string path) {
    // A relative path is looked up where rm will run.
    const auto& dir = self.options().workingDir;
    const std::string there = path.starts_with('/') || !dir ? path : *dir + "/" + path;
    if (!FileIO::exists(there) && !FileIO::isLink(there)) co_return CommandResult{};
    std::vector<std::string> argv{"rm", "-rf", "--", std::move(path)};
    CommandResult r = co_await self.run(std::move(argv));
    co_return r;
}

// The public calls copy the runner into the coroutine, so a task outlives
// the runner object that made it.
Task<CommandResult> CommandRunner::run(std::vector<std::string> argv) const { return doRun(*this, std::move(argv)); }
Task<CommandResult> CommandRunner::runScript(std::string script) const { return doRunScript(*this, std::move(script)); }
Task<std::string> CommandRunner::text(std::vector<std::string> argv) const { return doText(*this, std::move(argv)); }
Task<std::vector<std::string>> CommandRunner::lines(std::vector<std::string> argv) const {
    return doLines(*this, std::move(argv));
}
Task<CommandResult> CommandRunner::removeTree(std::string path) const { return doRemoveTree(*this, std::move(path)); }

} // namespace torvia
