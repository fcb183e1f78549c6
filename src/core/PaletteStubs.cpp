// Placeholder definitions until the palette reader lands.
#include "core/ThemeDt.hpp"

namespace torvia {

// themeColors and themeData start default-constructed.
ColorMap ThemeDt::themeColors;
AppThemeData ThemeDt::themeData;
unsigned ThemeDt::d = 300;
int ThemeDt::boldText = 400;
double ThemeDt::c(double t) { return t; }

} // namespace torvia

#include <stdexcept>

namespace torvia {

// setTheme completes at once, and searchTheme always yields false.
Task<void> ThemeDt::setTheme(bool, bool) { co_return; }
Task<bool> ThemeDt::searchTheme(bool) { co_return false; }
// Both extractColors and extractResToFile end by raising std::logic_error instead of giving a
// value.
Task<ColorMap> ThemeDt::extractColors(std::string) { throw std::logic_error("not built yet"); co_return ColorMap{}; }
Task<std::string> ThemeDt::extractResToFile(std::string, std::string) { throw std::logic_error("not built yet"); co_return std::string{}; }
void ThemeDt::generateTheme() {}
void ThemeDt::initiateFallbackTheme() {}
void ThemeDt::setAppTheme() {}
// changeLight hands back its colour unchanged, fromColor gives a default HSLColor and toColor
// gives 0, so completeRowColour sets rowSltBG to 0 whatever "bg" is.
HSLColor ThemeDt::changeLight(HSLColor c, double, bool) { return c; }
HSLColor HSLColor::fromColor(Color) { return {}; }
Color HSLColor::toColor() const { return 0; }

} // namespace torvia
