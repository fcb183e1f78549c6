// SPDX-License-Identifier: GPL-3.0-or-later
// PermissionsHonoured: for its scope, every thread of the process (the
// workers of the pool included, which may have been started earlier) obeys
// file permissions even when the tests run as root (CI does): the effective
// user becomes "nobody" (the C library changes it in all threads at once),
// and root again at the end. Run as an ordinary user it changes nothing.
// Make the files the scope needs before it starts: "nobody" owns none.
#pragma once

#include <unistd.h>

namespace torvia::test {

class PermissionsHonoured {
public:
    PermissionsHonoured() { changed_ = geteuid() == 0 && seteuid(kNobody) == 0; }
    ~PermissionsHonoured() {
        if (changed_ && seteuid(0) != 0) _exit(70); // the rest of the run would go wrong
    }
    PermissionsHonoured(const PermissionsHonoured&) = delete;
    PermissionsHonoured& operator=(const PermissionsHonoured&) = delete;

private:
    static constexpr uid_t kNobody = 65534;
    bool changed_ = false;
};

} // namespace torvia::test
