#include "ui/ControlStyles.hpp"

namespace torvia {

std::string ControlStyles::css(const AppThemeData&) { return {}; }

} // namespace torvia
