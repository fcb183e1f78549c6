// SPDX-License-Identifier: GPL-3.0-or-later
// The pack preview page's state object: whether the pack is being applied,
// its preview picture, and the actions behind them (the apply, the
// picture's loading).
#pragma once

#include "platform/Task.hpp"

#include <gdkmm/texture.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace torvia {

class KxPlusPreviewState {
public:
    // The state of the page showing descriptor; home: where a "~" of its
    // preview path leads; rebuild: the page's.
    KxPlusPreviewState(const nlohmann::json& descriptor, const std::string& home, std::function<void()> rebuild);
    ~KxPlusPreviewState();
    KxPlusPreviewState(const KxPlusPreviewState&) = delete;
    KxPlusPreviewState& operator=(const KxPlusPreviewState&) = delete;

    bool loading = false; // the pack is being applied

    // "Apply Theme-Pack": shows the waiting text, applies pack number as
    // descriptor describes it (any failure is swallowed), then shows the
    // page again. Nothing while an apply runs.
    Task<void> apply(int number, nlohmann::json descriptor);

    // The preview picture's file; empty when the pack shows its colours.
    const std::string& pictureFile() const { return pictureFile_; }
    // The picture once loaded; null while it loads or when it cannot be shown.
    const Glib::RefPtr<Gdk::Texture>& picture() const { return picture_; }
    bool pictureFailed() const { return pictureFailed_; }
    // Loads the picture (once) at a screen's scale, decoded on a worker to
    // fit boxWidth x boxHeight, then rebuilds.
    void loadPicture(int scale, int boxWidth, int boxHeight);

private:
    Task<void> runPictureLoad(std::string file, int width, int height);
    void rebuild();
    std::function<void()> rebuild_;
    std::string pictureFile_;
    Glib::RefPtr<Gdk::Texture> picture_;
    bool pictureFailed_ = false;
    bool pictureAsked_ = false;
    Liveness life_;
};

} // namespace torvia
