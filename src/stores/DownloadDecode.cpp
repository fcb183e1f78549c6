// SPDX-License-Identifier: GPL-3.0-or-later
// A downloaded JSON answer decoded, with the download's own failure.
// The fuzz build compiles this file alone (tests/fuzz/meson.build): it
// includes no task machinery, writes no coroutine and reaches no gtkmm
// (tests/layers checks).
#include "stores/Download.hpp"

#include "platform/ExternalJson.hpp"

namespace torvia {

nlohmann::json Download::decode(const std::string& text) {
    try {
        return ExternalJson::parse(text);
    } catch (const ExternalJson::Error& e) {
        throw DownloadError(std::string("The answer is ") + e.what());
    }
}

} // namespace torvia
