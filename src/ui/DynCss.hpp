// SPDX-License-Identifier: GPL-3.0-or-later
// Generated CSS: colours and numbers as CSS writes them, and a process-wide
// provider of rules for per-instance looks.
#pragma once

#include "core/Color.hpp"

#include <string>

namespace torvia::ui {

// A colour as CSS writes it ("rgba(r,g,b,a)").
std::string cssColor(Color c);
// A number as CSS writes it, whatever the user's locale ("0.50", never "0,50").
std::string cssNumber(double v, int precision);
// A length in CSS pixels, to two places ("12.50px").
std::string cssPx(double v);

// Generated CSS rules for per-instance looks (a font size, a symbolic icon
// colour). klass(selectorTail, declarations) returns a class name whose rule
// ".name<selectorTail> { declarations }" is loaded into one display provider.
class DynCss {
public:
    static std::string klass(const std::string& declarations, const std::string& selectorTail = {});
};

} // namespace torvia::ui
