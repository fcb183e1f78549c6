// SPDX-License-Identifier: GPL-3.0-or-later
// A horizontal carousel of pages with a page controller: the controller
// outlives the carousel widgets that show it (the page is rebuilt often),
// keeps the current page and runs the autoplay timer, which turns to the
// next page (looping) with a 300-millisecond slide.
#pragma once

#include <gtkmm/stack.h>
#include <sigc++/connection.h>

#include <functional>
#include <vector>

namespace torvia {

class Carousel;

class CarouselController {
public:
    CarouselController() = default;
    ~CarouselController();
    CarouselController(const CarouselController&) = delete;
    CarouselController& operator=(const CarouselController&) = delete;

    int page() const { return page_; }
    int pageCount() const { return count_; }
    // Turns to the next page, looping, with the slide when a carousel shows it.
    void nextPage();
    // Turns autoplay on (every intervalMs) or off.
    void setAutoplay(bool on, unsigned intervalMs = 3000);
    bool autoplay() const { return timer_.connected(); }

    static constexpr unsigned transitionMs = 300;

private:
    friend class Carousel;
    void attach(Carousel* c, int count);
    void detach(Carousel* c);
    Carousel* shown_ = nullptr;
    int page_ = 0;
    int count_ = 0;
    unsigned interval_ = 0;
    sigc::connection timer_;
};

// The widget: a stack of the given pages that shows the controller's page.
// A tap that no control inside takes runs onBackgroundTap.
class Carousel : public Gtk::Stack {
public:
    Carousel(CarouselController& controller, std::vector<Gtk::Widget*> pages);
    ~Carousel() override;
    std::function<void()> onBackgroundTap;
    void showPage(int index, bool animate);
    // Whether a tap at this point would fall on a control of a page.
    bool controlAt(double x, double y);

private:
    CarouselController& ctrl_;
    int shownPage_ = 0;
};

} // namespace torvia
