// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/aboutpage/AboutPageState.hpp"

#include "core/AppData.hpp"
#include "core/SystemInfo.hpp"
#include "maintenance/appupdator/AppUpdate.hpp"
#include "platform/Failure.hpp"
#include "platform/UrlLauncher.hpp"

#include "torvia_config.h"

namespace torvia {

namespace {

Task<bool> updateCheck() { co_return co_await AppData::isLatestUpdate(false); }

void openInBrowser(const std::string& address) { UrlLauncher::launch(address); }

// Offsets from the window's middle (very wide / otherwise) and the nominal
// widths (narrow / wide / very wide) of the elements, top to bottom.
struct Row {
    double topVeryWide, top;
    double widths[3];
};
constexpr Row kIcon{-150, -240, {150, 350, 600}};
constexpr Row kName{-140, -80, {136, 333, 270}};
constexpr Row kChips{-97, -30, {230, 470, 270}};
constexpr Row kTagline{-50, 35, {210, 580, 260}};
constexpr Row kReport{20, 59, {420, 600, 600}};
constexpr Row kCredit{200, 200, {170, 370, 370}};

} // namespace

AboutLayout AboutLayout::compute(int width, int height, bool isWide, bool isVeryWide) {
    AboutLayout L;
    L.narrow = !isWide;
    L.veryWide = isVeryWide;
    L.reportOpacity = isWide ? 1 : 0;
    const int cls = isVeryWide ? 2 : (isWide ? 1 : 0);
    // The group is as high as the window; very wide, it moves up a tenth.
    const double middle = height / 2.0 - (isVeryWide ? height / 10.0 : 0);
    auto place = [&](const Row& r) {
        double w = r.widths[cls];
        return AboutPlace{(width - w) / 2.0, middle + (isVeryWide ? r.topVeryWide : r.top), w};
    };
    L.icon = place(kIcon);
    L.name = place(kName);
    L.chips = place(kChips);
    L.tagline = place(kTagline);
    L.report = place(kReport);
    L.credit = place(kCredit);
    return L;
}

AboutPageState::Hooks AboutPageState::Hooks::defaults() {
    Hooks h;
    h.isLatestUpdate = &updateCheck;
    h.launchUrl = &openInBrowser;
    h.supporterPage = AppUpdate::supporterPage;
    h.contactPage = TORVIA_CONTACT_PAGE;
    return h;
}

AboutPageState::AboutPageState(Hooks hooks) : hooks_(std::move(hooks)) {}

AboutPageState::~AboutPageState() { life_.revoke(); }

Task<void> AboutPageState::check() {
    auto alive = life_.guard();
    if (SystemInfo::shellVersionProbing()) {
        // The page came before the start-up's version probe ended: its
        // build line shows the version once it is known.
        co_await SystemInfo::shellVersionKnown();
        if (!alive) co_return;
        if (hooks_.redraw) hooks_.redraw();
    }
    bool latest = true;
    try {
        latest = co_await hooks_.isLatestUpdate();
    } catch (const NoVersionDocument&) {
        // No version document: nothing is known to offer.
        co_return;
    } catch (const std::exception& e) {
        reportFailure("update check failed", e);
        co_return;
    }
    // The user may have left the tab while the check ran.
    if (!alive) co_return;
    isLatest = latest;
    if (hooks_.redraw) hooks_.redraw();
}

void AboutPageState::launchUrl(const std::string& address) const { hooks_.launchUrl(address); }

void AboutPageState::openSupporterPage() const {
    try {
        launchUrl(hooks_.supporterPage);
    } catch (const std::exception& e) {
        reportFailure("Opening the web page", e);
    }
}

void AboutPageState::update() const { spawn(AppUpdate::update(), "update"); }

std::string AboutPageState::versionChip(bool veryWide) {
    return "vers : " + AppData::appVersion + (veryWide ? "-" + AppData::releaseChannel : std::string());
}

std::string AboutPageState::reportText() const {
    return "Report problems, 'Contact me' on " + hooks_.contactPage +
           " Make sure to send the log output after starting the app from the terminal. If you have used the "
           "official install script then just run ~/ruo/apps/Torvia/torviadesk in terminal. Mention the name of "
           "the page where you have faced the problem along with the link to the GTK THeme which caused the issue "
           "if required.";
}

std::string AboutPageState::buildLine() {
    return "Shell Version : " + SystemInfo::shellVersionFull +
           "  //  App Build No. : " + std::to_string(AppData::buildNumber);
}

} // namespace torvia
