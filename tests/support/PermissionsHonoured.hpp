// SPDX-License-Identifier: GPL-3.0-or-later
// PermissionsHonoured: for its scope, the calling thread (and every thread it
// starts meanwhile, such as a worker writing a file) obeys file permissions
// even when the tests run as root (CI does): the capabilities that override
// them are taken out of the thread's effective set, and put back at the end.
// Without those capabilities (an ordinary user) it changes nothing.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace torvia::test {

class PermissionsHonoured {
public:
    PermissionsHonoured() {
        if (syscall(SYS_capget, &head_, saved_) != 0) return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        changed_ = syscall(SYS_capset, &head_, reduced) == 0;
    }
    ~PermissionsHonoured() {
        if (changed_) syscall(SYS_capset, &head_, saved_);
    }
    PermissionsHonoured(const PermissionsHonoured&) = delete;
    PermissionsHonoured& operator=(const PermissionsHonoured&) = delete;

private:
    __user_cap_header_struct head_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2] = {};
    bool changed_ = false;
};

} // namespace torvia::test
