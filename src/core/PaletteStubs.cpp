// Placeholder definitions until the palette reader lands.
#include "core/ThemeDt.hpp"

namespace torvia {

ColorMap ThemeDt::themeColors;
AppThemeData ThemeDt::themeData;
unsigned ThemeDt::d = 300;
int ThemeDt::boldText = 400;
double ThemeDt::c(double t) { return t; }

} // namespace torvia
