// Placeholder definitions until the settings store and system probing land.
#include "core/AppData.hpp"
#include "core/Notifications.hpp"
#include "core/SystemInfo.hpp"

#include <stdexcept>

namespace torvia {

// Both JSON documents start as empty objects, and fetchDataFile here completes without reading, so
// the settings document only gains members when something sets them; Suggestions::fetch replaces
// latestVers.
nlohmann::ordered_json AppData::DataFile = nlohmann::ordered_json::object();
nlohmann::json AppData::latestVers = nlohmann::json::object();
bool AppData::isUpToDate = true;
const std::string AppData::appVersion = "0";
const int AppData::buildNumber = 0;
const std::string AppData::releaseChannel = "stable";
// homeDir starts empty and getHome completes without setting it, so dataFilePath gives
// "/.RuoData/Torvia/data.json".
std::string SystemInfo::homeDir;
std::string SystemInfo::shellVersionFull;
std::string SystemInfo::shellVersion;

// boolSetting raises std::logic_error for every key, while textSetting always hands back the
// fallback f.
bool AppData::boolSetting(const std::string&) { throw std::logic_error("not built yet"); }
std::string AppData::textSetting(const std::string&, const std::string& f) { return f; }

} // namespace torvia

namespace torvia {

std::string AppData::dataFilePath() { return SystemInfo::homeDir + "/.RuoData/Torvia/data.json"; }
Task<void> AppData::fetchDataFile() { co_return; }
Task<void> AppData::writeDataFile() { co_return; }
Task<void> AppData::deleteData() { co_return; }
std::string AppData::getReleaseNotes() { return {}; }
Task<void> AppData::relaunchApp() { co_return; }
// intSetting gives 0 for every key, maxExts included.
long long AppData::intSetting(const std::string&) { return 0; }
void appWindow::setCloser(std::function<void()>) {}
Task<void> appWindow::close() { co_return; }
Task<void> SystemInfo::getHome() { co_return; }
Task<void> SystemInfo::getShellVersion() { co_return; }
// isTheme yields 0 for any path.
Task<int> SystemInfo::isTheme(std::string) { co_return 0; }
// send completes with false at once without running notify-send, and iconFile gives "".
Task<bool> Notifications::send(std::string, std::string) { co_return false; }
std::string Notifications::iconFile() { return {}; }

} // namespace torvia
