// Placeholder definitions until the appliers land.
#include "core/ThemeDt.hpp"

namespace torvia {

std::string ThemeDt::gtkThemePath = "default";
std::optional<std::string> ThemeDt::appliedGTK3;
std::optional<std::string> ThemeDt::appliedGTK4;
std::optional<std::string> ThemeDt::appliedSHELL;
std::string ThemeDt::appliedIcon;
std::optional<std::string> ThemeDt::currentWallpaper;
bool ThemeDt::themeFolderFound = false;
bool ThemeDt::iconFolderFound = false;

} // namespace torvia
