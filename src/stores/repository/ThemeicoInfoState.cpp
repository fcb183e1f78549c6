// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/repository/ThemeicoInfoState.hpp"

#include "platform/CommandRunner.hpp"
#include "platform/Failure.hpp"
#include "platform/FileIO.hpp"
#include "platform/Worker.hpp"
#include "stores/RepoRecord.hpp"
#include "stores/repository/ThemePackager.hpp"
#include "stores/repository/ThemeicoInfoLogic.hpp"

namespace torvia {

// Shared by every page. Only the page whose folder it still names clears it, so a later install's
// folder stays recorded.
std::string ThemeicoInfoState::clonedDir;

// The page's private clone folder and the terminals still running in it.
struct ThemeicoInfoState::Clone {
    std::string dir;
    int terminals = 0;
    bool pageClosed = false;

    // Removes only once the page is closed and no terminal runs, whichever of the two happens
    // last. A failed removal is reported, and dir is still cleared, so the removal is never tried
    // again.
    void removeWhenFree() {
        if (!pageClosed || terminals > 0 || dir.empty()) return;
        try {
            FileIO::removeTree(dir);
        } catch (const std::exception& e) {
            reportFailure("Removing the install clone", e);
        }
        if (clonedDir == dir) clonedDir.clear();
        dir.clear();
    }
};

ThemeicoInfoState::ThemeicoInfoState(nlohmann::json r, bool themes, StoreContext links, View view)
    : repo(std::move(r)), forThemes(themes), cacheRoot(ThemeicoInfoLogic::cacheRoot(links.home)),
      cloneAddress(RepoRecord::text(repo, "clone_url").value_or("N/A")), context_(std::move(links)),
      view_(std::move(view)), clone_(std::make_shared<Clone>()) {}

// Revoking first makes every running coroutine of the page see it as gone. Clone is shared, so a
// terminal still running keeps it after this state is destroyed.
ThemeicoInfoState::~ThemeicoInfoState() {
    alive_.revoke();
    clone_->pageClosed = true;
    clone_->removeWhenFree();
}

std::string ThemeicoInfoState::cloneFolder() const {
    auto name = RepoRecord::cloneName(cloneAddress);
    // Empty until install made the private folder, or when the address gives no clone name.
    return clone_->dir.empty() || !name ? std::string() : clone_->dir + "/" + *name;
}

void ThemeicoInfoState::start() { spawn(fetchRes(), "Repository screenshots"); }

Task<void> ThemeicoInfoState::fetchRes() {
    auto alive = alive_.guard();
    std::vector<std::string> links;
    try {
        // Closing the page stops the download of its web page.
        links = co_await ThemeicoInfoLogic::screenshots(context_.hosts, cacheRoot, repo, alive.cancellable());
    } catch (const std::exception& e) {
        // A failure after the page closed is not reported.
        if (alive) reportFailure("No screenshots", e);
        co_return;
    }
    if (!alive) co_return;
    screenshots = std::move(links);
    view_.rebuild();
}

Task<void> ThemeicoInfoState::installPressed() {
    auto alive = alive_.guard();
    // Nothing means an install runs; the first rebuild shows that.
    installing.reset();
    view_.rebuild();
    std::string failure;
    try {
        co_await install();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // Once the page closed, neither the state nor the view is touched.
    if (!alive) co_return;
    installing = false;
    view_.rebuild();
    if (!failure.empty()) view_.message(failure, "Error");
}

Task<void> ThemeicoInfoState::install() {
    auto alive = alive_.guard();
    auto url = RepoRecord::text(repo, "clone_url");
    if (!url) co_return;
    // The private folder is made once per page; a later Install reuses it, and ensureClone then
    // skips cloning.
    if (clone_->dir.empty()) {
        clone_->dir = ThemeicoInfoLogic::makeCloneFolder(context_.tempRoot);
        clonedDir = clone_->dir;
    }
    const std::string folder = co_await ThemeicoInfoLogic::ensureClone(*url, context_.hosts.cloneBase, clone_->dir);
    // The page may close during each await, so every step after one checks alive before it goes
    // on.
    if (!alive) co_return;
    // Nothing in the clone is read before its links out of it are gone.
    (void)co_await Worker::run(&ThemeicoInfoLogic::dropLinksOut, folder);
    if (!alive) co_return;
    ThemeicoInfoLogic::Plan plan = co_await ThemeicoInfoLogic::plan(folder);
    if (!alive) co_return;
    if (plan.kind == ThemeicoInfoLogic::Plan::Kind::RootScript) {
        co_await askAndRun(this, alive, folder);
        co_return;
    }
    if (plan.kind == ThemeicoInfoLogic::Plan::Kind::Prepare) {
        ThemePackager::ScriptRunner runner = scriptRunner(alive);
        // The packager may meet nested install scripts; each goes through the same question and
        // terminal as a root script.
        co_await ThemePackager::processDirectory(folder, runner);
        if (!alive) co_return;
        plan.packages = co_await ThemePackager::searchDirForThemesRecursively(folder);
        if (!alive) co_return;
        // Then the packages the repository's archives brought.
        const std::string unpacked = ThemePackager::unpackFolder(folder);
        if (FileIO::isDir(unpacked)) {
            std::vector<std::string> more = co_await ThemePackager::searchDirForThemesRecursively(unpacked);
            if (!alive) co_return;
            plan.packages.insert(plan.packages.end(), more.begin(), more.end());
        }
        // Nothing found means a message and no picker.
        if (plan.packages.empty()) {
            view_.message(ThemeicoInfoLogic::nothingInstallable, "Error");
            co_return;
        }
    }
    view_.openPicker(plan.packages, forThemes);
}

ThemePackager::ScriptRunner ThemeicoInfoState::scriptRunner(Liveness::Guard alive) {
    return [this, alive](std::string folder) { return askAndRun(this, alive, std::move(folder)); };
}

Task<void> ThemeicoInfoState::askAndRun(ThemeicoInfoState* self, Liveness::Guard alive, std::string folder) {
    if (!alive) co_return;
    // The question names full_name, else name, else nothing.
    const std::string name =
        RepoRecord::text(self->repo, "full_name").value_or(RepoRecord::text(self->repo, "name").value_or(""));
    bool agreed = co_await self->view_.confirmScript(ThemeicoInfoLogic::scriptQuestion(name, folder + "/install.sh"));
    if (!alive || !agreed) co_return;
    self->view_.message(ThemeicoInfoLogic::officialTried, "Info");
    // Counted before the spawn, so a page closing meanwhile keeps the clone until watchTerminal
    // ends.
    ++self->clone_->terminals;
    spawn(watchTerminal(self->clone_, alive, self->view_, std::move(folder)), "Install script");
}

// Runs the terminal until it exits; the clone is kept until then.
Task<void> ThemeicoInfoState::watchTerminal(std::shared_ptr<Clone> clone, Liveness::Guard alive, View view,
                                            std::string folder) {
    std::string failure;
    try {
        co_await ThemePackager::launchScript(std::move(folder));
    } catch (const CommandError& e) {
        // The script's own failure shows in its terminal; a terminal that
        // cannot start is the page's to report.
        reportFailure("The install script's terminal", e);
        // Only an exit status of -1 is shown as a message; any other CommandError is reported but
        // stays in its terminal.
        if (e.exitStatus == -1) failure = e.what();
    }
    // If the page closed already, this call is the one that removes the clone.
    --clone->terminals;
    clone->removeWhenFree();
    // view is a copy, kept valid after the state is gone, but used only while the page lives.
    if (alive && !failure.empty()) view.message(failure, "Error");
}

} // namespace torvia
