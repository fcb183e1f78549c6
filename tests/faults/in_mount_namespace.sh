#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command in a mount namespace of its own, so that the small file
# systems it mounts are seen by it alone and vanish with it. Without the
# right to make one (not root, no user namespaces), the test is skipped.
if ! unshare -m --propagation private true 2>/dev/null; then
    echo "SKIP: cannot make a mount namespace here"
    exit 77
fi
exec unshare -m --propagation private "$@"
