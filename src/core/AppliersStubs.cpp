// Placeholder definitions until the appliers land.
#include "core/ThemeDt.hpp"

namespace torvia {

// Starts as "default", the same text getGTKThemePath yields.
std::string ThemeDt::gtkThemePath = "default";
std::optional<std::string> ThemeDt::appliedGTK3;
std::optional<std::string> ThemeDt::appliedGTK4;
std::optional<std::string> ThemeDt::appliedSHELL;
std::string ThemeDt::appliedIcon;
std::optional<std::string> ThemeDt::currentWallpaper;
// Both folder flags start false, and nothing in this file sets them.
bool ThemeDt::themeFolderFound = false;
bool ThemeDt::iconFolderFound = false;

} // namespace torvia

#include <stdexcept>

namespace torvia {

// Each setter below completes at once and changes no state.
Task<void> ThemeDt::setGTK3(std::string) { co_return; }
Task<void> ThemeDt::setShell(std::string) { co_return; }
Task<void> ThemeDt::setGTK4(std::string) { co_return; }
Task<void> ThemeDt::setGTK4Isolate(std::string, std::string) { co_return; }
void ThemeDt::setIcon(std::string) {}
Task<void> ThemeDt::setWallpaper(std::string) { co_return; }
// The readers yield fixed answers: "default" for the GTK theme path, empty text for the shell and
// icon names, and an empty list of files.
Task<std::string> ThemeDt::getGTKThemePath() { co_return std::string("default"); }
Task<void> ThemeDt::getGTK4ThemeName() { co_return; }
Task<std::string> ThemeDt::getShellThemeName() { co_return std::string{}; }
Task<std::string> ThemeDt::getIconThemeName() { co_return std::string{}; }
Task<std::vector<std::string>> ThemeDt::listResFile(std::string) { co_return std::vector<std::string>{}; }

} // namespace torvia
