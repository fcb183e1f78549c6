// SPDX-License-Identifier: GPL-3.0-or-later
// The colour editor's two group menus: the filter (thresholds on hue,
// saturation and value, a hex search, and the switches "Invert" and "Use
// filter") and "HSV Adjustments" (a factor for hue, saturation or value).
#pragma once

namespace torvia {

class ChangeColors;
class GetPopMenuButton;

class ChangeColorsMenus {
public:
    static GetPopMenuButton* filterMenu(ChangeColors& page);
    static GetPopMenuButton* hsvMenu(ChangeColors& page);
};

} // namespace torvia
