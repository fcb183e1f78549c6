// Placeholder definitions until the settings store and system probing land.
#include "core/AppData.hpp"
#include "core/Notifications.hpp"
#include "core/SystemInfo.hpp"

#include <stdexcept>

namespace torvia {

nlohmann::ordered_json AppData::DataFile = nlohmann::ordered_json::object();
nlohmann::json AppData::latestVers = nlohmann::json::object();
bool AppData::isUpToDate = true;
const std::string AppData::appVersion = "0";
const int AppData::buildNumber = 0;
const std::string AppData::releaseChannel = "stable";
std::string SystemInfo::homeDir;
std::string SystemInfo::shellVersionFull;
std::string SystemInfo::shellVersion;

bool AppData::boolSetting(const std::string&) { throw std::logic_error("not built yet"); }
std::string AppData::textSetting(const std::string&, const std::string& f) { return f; }

} // namespace torvia
