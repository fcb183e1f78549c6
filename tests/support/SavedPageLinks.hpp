// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps the program's page links as they are now and puts them back when it
// goes, so a test may replace single links.
#pragma once

#include "ui/PageLinks.hpp"

namespace torvia::test {

class SavedPageLinks {
public:
    SavedPageLinks() : saved_(pageLinks()) {}
    ~SavedPageLinks() { pageLinks() = saved_; }
    SavedPageLinks(const SavedPageLinks&) = delete;
    SavedPageLinks& operator=(const SavedPageLinks&) = delete;

private:
    PageLinks saved_;
};

} // namespace torvia::test
