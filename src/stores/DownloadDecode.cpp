// SPDX-License-Identifier: GPL-3.0-or-later
// A downloaded JSON answer decoded, with the download's own failure.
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
