// SPDX-License-Identifier: GPL-3.0-or-later
// Runs external programs without a system shell.
//
// Two forms: run(argv) takes an argument vector (every value-carrying call uses
// it), runScript(text) takes one or more command lines, splits each with
// shell-like quoting and runs them in order. Every command and its output are
// echoed to standard output, with masked values replaced. A run ends early
// at its time limit or when its cancellable is cancelled.
#pragma once

#include "platform/Task.hpp"

#include <giomm/cancellable.h>

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace torvia {

struct CommandResult {
    int exitStatus = 0;
    std::string out; // standard output
    std::string err; // standard error
    // Standard output split at line breaks, without a trailing empty line.
    std::vector<std::string> lines() const;
};

class CommandError : public std::runtime_error {
public:
    CommandError(const std::string& what, int status, std::string out = {}, std::string err = {})
        : std::runtime_error(what), exitStatus(status), out(std::move(out)), err(std::move(err)) {}
    int exitStatus; // -1 when the program could not be started or was stopped
    std::string out;
    std::string err;
};

struct CommandOptions {
    bool raiseOnFailure = true;            // a non-zero exit raises CommandError
    std::optional<std::string> workingDir; // folder the program starts in
    std::optional<std::string> input;      // text fed to standard input (else /dev/null)
    std::vector<std::string> masked;       // values never shown in the echo or an error
    // Variables set for the program on top of the inherited environment.
    std::vector<std::pair<std::string, std::string>> environment;
    bool echo = true;
    // Longest run in milliseconds; 0: no limit. A program still running
    // then is killed and the run raises CommandError (exit status -1),
    // whether or not failures raise.
    unsigned timeoutMs = 0;
    // Most bytes kept of each of standard output and standard error. A
    // program that prints more is killed and the run raises CommandError
    // (exit status -1), whether or not failures raise.
    std::size_t outputCap = std::size_t{16} << 20;
    // Cancelling it (a page that closed: Liveness::Guard::cancellable())
    // kills the program and the run raises Cancelled; a cancelled one never
    // starts.
    Glib::RefPtr<Gio::Cancellable> cancellable;
};

class CommandRunner {
public:
    // The default options are made inside, never as a temporary of the
    // caller's co_await expression (GCC 12 destroys those twice).
    CommandRunner();
    explicit CommandRunner(CommandOptions options);

    // Runs one program with its arguments.
    Task<CommandResult> run(std::vector<std::string> argv) const;

    // Runs each line of the script in order (blank lines skipped); the
    // standard output of all lines joined. Stops at the first failure when
    // raising.
    Task<CommandResult> runScript(std::string script) const;

    // Convenience: standard output as text / as lines.
    Task<std::string> text(std::vector<std::string> argv) const;
    Task<std::vector<std::string>> lines(std::vector<std::string> argv) const;

    // Removes a file or a folder with all it holds (`rm -rf`), off the main
    // loop; a path that is not there runs nothing and succeeds.
    Task<CommandResult> removeTree(std::string path) const;

    // Splits one command line with shell-like quoting (no expansion).
    static std::vector<std::string> split(const std::string& line);

    // Replaces every masked value in text.
    std::string mask(std::string text) const;

    const CommandOptions& options() const { return options_; }

private:
    static Task<CommandResult> doRun(CommandRunner self, std::vector<std::string> argv);
    static Task<CommandResult> doRunScript(CommandRunner self, std::string script);
    static Task<std::string> doText(CommandRunner self, std::vector<std::string> argv);
    static Task<CommandResult> doRemoveTree(CommandRunner self, std::string path);
    static Task<std::vector<std::string>> doLines(CommandRunner self, std::vector<std::string> argv);

    CommandOptions options_;
};

} // namespace torvia
