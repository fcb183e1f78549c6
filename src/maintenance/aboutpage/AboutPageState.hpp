// SPDX-License-Identifier: GPL-3.0-or-later
// The About page apart from its widgets: the update check's answer, the
// texts, and where each element floats for a window size.
#pragma once

#include "platform/Task.hpp"

#include <functional>
#include <string>

namespace torvia {

// Top-left corner and width of one element.
struct AboutPlace {
    double x = 0, y = 0, width = 0;
};

struct AboutLayout {
    AboutPlace icon, name, chips, tagline, report, credit;
    bool narrow = false; // not isWide
    bool veryWide = false;
    double reportOpacity = 0; // 1 while isWide

    static AboutLayout compute(int width, int height, bool isWide, bool isVeryWide);
};

class AboutPageState {
public:
    struct Hooks {
        std::function<void()> redraw;
        // The update check (true: up to date); may raise.
        std::function<Task<bool>()> isLatestUpdate;
        // Raises "Could not launch <address>".
        std::function<void(const std::string& address)> launchUrl;
        std::string supporterPage;
        std::string contactPage;
        static Hooks defaults();
    };

    explicit AboutPageState(Hooks hooks);
    ~AboutPageState();
    AboutPageState(const AboutPageState&) = delete;
    AboutPageState& operator=(const AboutPageState&) = delete;

    bool isLatest = true;

    // Asks the update check again; a check that raises leaves isLatest as it
    // was and is printed. An answer that comes after the page has gone is
    // dropped.
    Task<void> check();
    void launchUrl(const std::string& address) const;
    // "Patreon": the supporter page in the browser; a failure to ask it is
    // printed.
    void openSupporterPage() const;
    // "Update": the update, started without waiting.
    void update() const;
    const Hooks& hooks() const { return hooks_; }

    // "vers : 1.6.3", with "-<channel>" when very wide.
    static std::string versionChip(bool veryWide);
    std::string reportText() const;
    // "Shell Version : 45.2  //  App Build No. : 1"
    static std::string buildLine();

private:
    Hooks hooks_;
    Liveness life_;
};

} // namespace torvia
