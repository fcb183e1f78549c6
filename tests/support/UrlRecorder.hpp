// SPDX-License-Identifier: GPL-3.0-or-later
// A recording program installed as the desktop's default handler of web
// addresses for this test process, so "open in the browser" runs through the
// real launcher and the test reads which addresses were opened.
//
// GIO reads the handler folders once per process: get() the recorder before
// anything in the process asks GIO for an application.
#pragma once

#include <string>
#include <vector>

namespace torvia::test {

class UrlRecorder {
public:
    static UrlRecorder& get();

    // The addresses opened so far, oldest first.
    std::vector<std::string> opened() const;
    // Waits until `count` addresses have been opened.
    bool waitForCount(size_t count, unsigned timeoutMs = 10000) const;
    void clear() const;

private:
    UrlRecorder();
    std::string dir_;
};

} // namespace torvia::test
