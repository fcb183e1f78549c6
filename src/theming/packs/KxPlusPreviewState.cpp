// SPDX-License-Identifier: GPL-3.0-or-later
#include "theming/packs/KxPlusPreviewState.hpp"

#include "platform/Failure.hpp"
#include "theming/packs/PThemes.hpp"
#include "theming/packs/PackLook.hpp"
#include "ui/LocalPicture.hpp"

namespace torvia {

KxPlusPreviewState::KxPlusPreviewState(const nlohmann::json& descriptor, const std::string& home,
                                       std::function<void()> rebuild)
    : rebuild_(std::move(rebuild)) {
    // Without a preview picture, pictureFile_ stays empty and the page shows the name over the
    // colours instead.
    if (auto file = PackLook::previewPicture(descriptor, home)) pictureFile_ = *file;
}

KxPlusPreviewState::~KxPlusPreviewState() { life_.revoke(); }

// A null callback is allowed; rebuild then does nothing.
void KxPlusPreviewState::rebuild() {
    if (rebuild_) rebuild_();
}

Task<void> KxPlusPreviewState::apply(int number, nlohmann::json descriptor) {
    if (loading) co_return;
    auto alive = life_.guard();
    // loading is set and the page redrawn before the await, so the waiting text is up before the
    // pack is touched.
    loading = true;
    rebuild();
    try {
        co_await PThemes::applyPack(number, std::move(descriptor));
    } catch (...) {
        // The page goes back to its normal view whatever happened.
    }
    // If the state was destroyed during the apply, no member is touched.
    if (!alive) co_return;
    loading = false;
    rebuild();
}

void KxPlusPreviewState::loadPicture(int scale, int boxWidth, int boxHeight) {
    if (pictureFile_.empty() || pictureAsked_) return;
    // The flag is set before the load starts, so even a failed load is never retried. The box is
    // scaled by the screen's factor: 860 x 2048 at scale 2 becomes 1720 x 4096.
    pictureAsked_ = true;
    // In device pixels.
    spawn(runPictureLoad(pictureFile_, boxWidth * scale, boxHeight * scale), "Pack preview picture");
}

Task<void> KxPlusPreviewState::runPictureLoad(std::string file, int width, int height) {
    auto alive = life_.guard();
    Glib::RefPtr<Gdk::Texture> texture;
    try {
        texture = co_await LocalPicture::load(file, width, height, ImageFit::Contain);
    } catch (const std::exception& e) {
        reportFailure("Pack preview picture", e);
    }
    if (!alive) co_return;
    picture_ = texture;
    // A load that raised, or that gave a null texture, sets the failure flag, so the page shows
    // the missing icon instead of waiting forever.
    pictureFailed_ = !texture;
    rebuild();
}

} // namespace torvia
