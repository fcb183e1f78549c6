// SPDX-License-Identifier: GPL-3.0-or-later
// A page that the main window keeps across its refreshes while its tab stays
// shown: rebuild() updates the page's controls in place (re-reading the
// palette and the state), so their transitions play instead of jumping.
#pragma once

namespace torvia::ui {

class KeptPage {
public:
    virtual ~KeptPage() = default;
    virtual void rebuild() = 0;
};

} // namespace torvia::ui
