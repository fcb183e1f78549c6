// SPDX-License-Identifier: GPL-3.0-or-later
// The Theme tab's Adaptive Theming card: a mesh-gradient button whose tap
// opens the settings page and whose secondary tap offers "Toggle adaptive
// mode". Both are also actions of the card ("card.open", "card.menu"), so
// the keyboard (Enter, the menu key) and assistive technologies reach them.
#pragma once

#include "ui/MeshGradient.hpp"

#include <glibmm/extraclassinit.h>

#include <functional>

namespace torvia {

class AdaptiveCard : public Glib::ExtraClassInit, public MeshGradient {
public:
    explicit AdaptiveCard(std::array<Color, 4> colours);

    std::function<void()> onTap;
    std::function<void()> onMenu;
};

} // namespace torvia
