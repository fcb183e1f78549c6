// SPDX-License-Identifier: GPL-3.0-or-later
#include "theming/adaptivethemingsettings/AdaptiveThemingSettings.hpp"

#include "core/ThemeDt.hpp"
#include "ui/Accessible.hpp"
#include "ui/AnimatedBox.hpp"
#include "ui/AppFrame.hpp"
#include "ui/AppTheme.hpp"
#include "ui/Bin.hpp"
#include "ui/Buttons.hpp"
#include "ui/DynCss.hpp"
#include "ui/GetTextBox.hpp"
#include "ui/IconButton.hpp"
#include "ui/Layout.hpp"
#include "ui/Palette.hpp"
#include "ui/WidgetTimers.hpp"
#include "ui/WidsManager.hpp"

#include <gdkmm/pixbuf.h>
#include <gdkmm/texture.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/image.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include <cmath>
#include <iostream>

namespace torvia {

using Logic = AdaptiveThemingSettingsLogic;
using ui::AnimatedBox;
using ui::BoxStyle;

namespace {

constexpr const char* sampleTitle = "This is a sample window.";
constexpr const char* sampleBody =
    "Adaptive theming does a resource intensive process named 'baking'. Which gives the final colour output "
    "maintaining readability with contrast safety. This is a crucial step to prevent mixing of colours in a theme "
    "which would result in weird looking outputs. This window is not a preview but an early look of the theme "
    "results.\n\n'Tint' has the most accurate result in preview. It is the default algorithm for adaptive theme.";

// Builds a label from the text options, then takes the style those options produce and changes
// only its colour. An empty size keeps the default text size.
Gtk::Label* textIn(const std::string& text, Color colour, std::optional<double> size = {}) {
    TextOptions o;
    o.size = size;
    auto* label = WidsManager::getText(text, o);
    auto st = WidsManager::textStyle(o);
    st.color = colour;
    WidsManager::styleLabel(*label, st);
    return label;
}

// The corner radius is half the side when that is under 4, else 3. For example, side 6 gives 6/2 =
// 3 (a round dot), and side 20 gives 3 (a rounded square).
Gtk::Widget* square(Color c, double side) {
    BoxStyle s;
    s.fill = c;
    s.width = s.height = side;
    s.radius = side / 2 < 4 ? side / 2 : 3;
    auto* box = Gtk::make_managed<AnimatedBox>(s, 0u);
    box->set_valign(Gtk::Align::CENTER);
    return box;
}

// The slider colours of the page, one small provider of its own.
class TrackStyle {
public:
    // The provider is added to the default display at the page priority; with no display it only
    // holds the CSS.
    TrackStyle() : provider_(Gtk::CssProvider::create()) {
        if (auto display = Gdk::Display::get_default())
            Gtk::StyleContext::add_provider_for_display(display, provider_, AppTheme::pagePriority);
    }
    // Takes the provider off the display again, so its rules stop applying once this object goes
    // away.
    ~TrackStyle() {
        if (auto display = Gdk::Display::get_default())
            Gtk::StyleContext::remove_provider_for_display(display, provider_);
    }
    // Three rules: every .adaptive-slider trough gets the inactive colour and a 4px height, the
    // hue slider's filled part gets the hue colour, and the Sat./Val. filled parts get the preview
    // colour.
    void set(Color hue, Color preview, Color inactive) {
        const std::string css = ".adaptive-slider trough { background-color: " + ui::cssColor(inactive) +
                                "; min-height: 4px; }\n"
                                ".adaptive-hue trough highlight { background-color: " +
                                ui::cssColor(hue) +
                                "; }\n"
                                ".adaptive-preview trough highlight { background-color: " +
                                ui::cssColor(preview) + "; }\n";
        // refreshSliders calls this on every preview change; identical CSS is not reloaded into
        // the provider.
        if (css == last_) return;
        last_ = css;
        provider_->load_from_data(css);
    }

private:
    Glib::RefPtr<Gtk::CssProvider> provider_;
    std::string last_;
};

// A function-local static: it is created on the first refreshSliders call, shared by every page,
// and removed from the display when the program exits.
TrackStyle& trackStyle() {
    static TrackStyle style;
    return style;
}

} // namespace

// The state gets the same refresh callback the page keeps. The body is built before the state's
// callbacks are hooked and before start(), because rebuild and the refresh methods use the
// holders, sliders and path rows it creates.
AdaptiveThemingSettings::AdaptiveThemingSettings(std::function<void()> refreshCallback)
    : Glib::ObjectBase("TorviaAdaptiveThemingSettings"), refresh(std::move(refreshCallback)),
      state_(std::make_unique<AdaptiveThemingSettingsState>(refresh)) {
    set_name("adaptiveSettings");
    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    stack_ = Gtk::make_managed<Gtk::Stack>();
    stack_->set_name("adaptivePages");
    stack_->set_transition_type(Gtk::StackTransitionType::CROSSFADE);
    // A crossfade between the loading ring and the page, lasting the app's standard duration.
    stack_->set_transition_duration(ThemeDt::d);

    auto* ring = Gtk::make_managed<Gtk::Spinner>();
    ring->set_name("adaptiveLoading");
    ring->set_size_request(64, 64);
    ring->set_halign(Gtk::Align::CENTER);
    ring->set_valign(Gtk::Align::CENTER);
    // The ring takes the palette's "fg" colour through a generated CSS class, or an opaque white
    // literal when "fg" is missing.
    ring->add_css_class(ui::DynCss::klass("color:" + ui::cssColor(ui::paletteColor("fg").value_or(0xFFFFFFFF)) + ";"));
    ring->start();
    ui::setAccessibleLabel(*ring, "Loading");
    stack_->add(*ring, "loading");
    stack_->add(*buildBody(), "page");
    overlay->set_child(*stack_);

    auto* apply = Gtk::make_managed<GetButtons>(ButtonOptions{
        .onTap = [this] { spawn(state_->applyTheme(), "Apply Theme"); }, .text = "Apply Theme", .lighten = true});
    apply->set_name("applyAdaptive");
    apply->set_halign(Gtk::Align::END);
    apply->set_valign(Gtk::Align::END);
    apply->set_margin(24);
    applyButton_ = apply;
    overlay->add_overlay(*apply);
    setChild(overlay);

    // These callbacks capture this, which is why the destructor clears them.
    state_->onRebuild = [this] { rebuild(); };
    state_->onPreviewChanged = [this] {
        refreshSample();
        refreshStyles();
        refreshSliders();
    };
    state_->onError = [this](std::string message) { showError(message); };
    state_->onPicture = [this] { showPicture(); };
    state_->start();
    // Shows the loading ring or the page according to state_->loading, and fills every part from
    // the state.
    rebuild();
}

// The callbacks are cleared in the body, which runs before the state_ member is destroyed. Nothing
// the state calls while it is torn down can then reach this page.
AdaptiveThemingSettings::~AdaptiveThemingSettings() {
    state_->onRebuild = nullptr;
    state_->onPreviewChanged = nullptr;
    state_->onError = nullptr;
    state_->onPicture = nullptr;
}

Task<void> AdaptiveThemingSettings::open(std::function<void()> refresh) {
    // The app frame takes ownership of the page; the coroutine resumes only when that
    // push-and-wait completes.
    co_await AppFrame::pushAndWait(std::make_unique<AdaptiveThemingSettings>(std::move(refresh)));
}

void AdaptiveThemingSettings::size_allocate_vfunc(int w, int h, int baseline) {
    // Logic::stylesInRow picks a row or a column of style buttons for this width. Work is queued
    // only when that choice flips, so ordinary resizes cost nothing here.
    const bool wide = Logic::stylesInRow(w);
    if (wide != wide_) {
        wide_ = wide;
        // Not while the toolkit lays the page out.
        ui::idleWhileAlive(*this, [this] { refreshStyles(); });
    }
    // The base class must still lay out the child at every allocation, flip or not.
    ui::Bin::size_allocate_vfunc(w, h, baseline);
}

// ---- Building ----

Gtk::Widget* AdaptiveThemingSettings::buildBody() {
    auto* page = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    auto* bar = WidsManager::gtkAppBar(*this);
    page->append(*bar);

    // The column is as wide as the page leaves it (at most 640): it never
    // holds the window at the width it was laid out for, and is laid out
    // again at each width the page is given.
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    // EXTERNAL: no horizontal scrollbar, and the scroller does not ask for the column's width.
    // This is what lets the window shrink below the column's laid-out width.
    scroll->set_policy(Gtk::PolicyType::EXTERNAL, Gtk::PolicyType::AUTOMATIC);
    scroll->set_vexpand(true);
    // WidthWatch passes the width it is given to fitColumn, which picks the column's width and the
    // wallpaper box's size.
    auto* watch = Gtk::make_managed<ui::WidthWatch>([this](int width) { fitColumn(width); });
    watch->set_vexpand(true);
    watch->setChild(scroll);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    column->set_name("adaptiveColumn");
    column->set_halign(Gtk::Align::CENTER);
    column->set_margin_bottom(90);
    column_ = column;

    auto* menu = buildSettingsMenu();
    menu->set_halign(Gtk::Align::END);
    column->append(*menu);
    column->append(*ui::gap(40));
    column->append(*buildWallpaperBox());
    column->append(*ui::gap(20));
    auto* prompt = WidsManager::getText("Select a style.   ");
    column->append(*prompt);
    column->append(*ui::gap(23));
    stylesHolder_ = Gtk::make_managed<ui::Bin>();
    stylesHolder_->set_name("adaptiveStyles");
    column->append(*stylesHolder_);
    scroll->set_child(*column);
    page->append(*watch);
    // Until the page has a width: the column at its full width.
    fitColumn(Logic::fullColumn + 2 * Logic::columnMargin);
    return page;
}

void AdaptiveThemingSettings::fitColumn(int pageWidth) {
    // Logic::columnFor maps the page width to a layout. A width that maps to the same layout as
    // last time changes no size request. columnFit_ starts at all -1, so the first fit is compared
    // against that.
    const auto fit = Logic::columnFor(pageWidth);
    if (fit == columnFit_) return;
    columnFit_ = fit;
    column_->set_size_request(fit.width, -1);
    wallpaperBox_->set_size_request(fit.width, fit.boxHeight);
    wallpaperFrame_->set_size_request(fit.width, fit.boxHeight);
    // The picture, laid over the box, is pushed in from the end by the gap between the two widths.
    // For instance, a width of 600 and a picture width of 500 give a margin of 100, so the picture
    // covers only the first 500 pixels.
    picture_->set_margin_end(fit.width - fit.pictureWidth);
}

// A gear button whose popover holds two further pop-menu buttons. Building their panels here sets
// hue_, sat_, val_ and pathRows_, so buildBody must call this before anything refreshes.
Gtk::Widget* AdaptiveThemingSettings::buildSettingsMenu() {
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("emblem-system-symbolic");
    icon->set_pixel_size(15);
    icon->add_css_class(ui::DynCss::klass("color:" + ui::cssColor(ui::paletteColor("fg").value_or(0xFFFFFFFF)) + ";"));
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
    auto* hsv = Gtk::make_managed<GetPopMenuButton>(buildHsvPanel(), WidsManager::getText("Edit HSV"), "Edit HSV");
    hsv->set_name("editHsv");
    auto* paths =
        Gtk::make_managed<GetPopMenuButton>(buildPathsPanel(), WidsManager::getText("Edit paths"), "Edit paths");
    paths->set_name("editPaths");
    body->append(*hsv);
    body->append(*paths);
    auto* menu = Gtk::make_managed<GetPopMenuButton>(body, icon, "Settings");
    menu->set_name("adaptiveSettingsMenu");
    return menu;
}

Gtk::Scale* AdaptiveThemingSettings::makeSlider(const std::string& name, double max) {
    auto* s = Gtk::make_managed<Gtk::Scale>(Gtk::Orientation::HORIZONTAL);
    s->set_range(0, max);
    s->set_draw_value(false);
    s->set_hexpand(true);
    s->set_size_request(220, -1);
    // The last character is dropped from the name, so "Hue." becomes the widget name "sliderHue".
    s->set_name("slider" + name.substr(0, name.size() - 1));
    s->add_css_class("adaptive-slider");
    ui::setAccessibleLabel(*s, name);
    // Every value change, including one made by refreshSliders, goes to sliderMoved, which filters
    // out the programmatic ones.
    s->signal_value_changed().connect([this, s] { sliderMoved(s); });
    return s;
}

Gtk::Widget* AdaptiveThemingSettings::buildHsvPanel() {
    auto* panel = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    panel->append(*WidsManager::getText("Set HSV levels", {.fontWeight = 400}));
    // Hue runs from 0 to 360; Sat. and Val. are factors from 0 to 2 that multiply each preview
    // colour's component.
    hue_ = makeSlider("Hue.", 360);
    hue_->add_css_class("adaptive-hue");
    sat_ = makeSlider("Sat.", 2);
    sat_->add_css_class("adaptive-preview");
    val_ = makeSlider("Val.", 2);
    val_->add_css_class("adaptive-preview");
    // Each slider comes after a 10px gap and its label, in the order hue, saturation, value.
    for (auto [label, scale] : {std::pair{"Hue.", hue_}, std::pair{"Sat.", sat_}, std::pair{"Val.", val_}}) {
        panel->append(*ui::gap(10));
        panel->append(*WidsManager::getText(label));
        panel->append(*scale);
    }
    return panel;
}

Gtk::Widget* AdaptiveThemingSettings::buildPathsPanel() {
    auto* panel = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
    panel->append(*WidsManager::getText("Add custom paths."));
    // When entry is done, the path goes to the state. The rows below are refilled by refreshPaths,
    // not here.
    auto* box = Gtk::make_managed<GetTextBox>(
        TextBoxOptions{.onDone = [this](const std::string& path) { state_->addPath(path); },
                       .width = 320,
                       .height = 60,
                       .hint = "Path of a CSS file"});
    box->set_name("customPathBox");
    panel->append(*box);
    pathRows_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
    pathRows_->set_name("customPathRows");
    panel->append(*pathRows_);
    return panel;
}

Gtk::Widget* AdaptiveThemingSettings::buildWallpaperBox() {
    // The box keeps the column's width (fitColumn); it clips the sample
    // window wherever that is dragged.
    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    overlay->set_name("adaptiveWallpaper");
    overlay->set_halign(Gtk::Align::CENTER);
    // Hidden overflow clips the sample window wherever it is dragged, including partly outside the
    // box.
    overlay->set_overflow(Gtk::Overflow::HIDDEN);
    wallpaperBox_ = overlay;
    // The box sets the size; the picture, laid over it, never widens it
    // (a picture's natural width follows its shape).
    wallpaperFrame_ = Gtk::make_managed<Gtk::Box>();
    overlay->set_child(*wallpaperFrame_);
    picture_ = Gtk::make_managed<Gtk::Picture>();
    // COVER fills the whole picture area and crops the excess. can_shrink lets the picture sit
    // smaller than the image's natural size.
    picture_->set_content_fit(Gtk::ContentFit::COVER);
    picture_->set_can_shrink(true);
    picture_->set_alternative_text("Wallpaper");
    picture_->set_name("adaptiveWallpaperPicture");
    overlay->add_overlay(*picture_);

    // A Fixed places the sample at the absolute left and top held in the state.
    fixed_ = Gtk::make_managed<Gtk::Fixed>();
    sampleHolder_ = Gtk::make_managed<ui::Bin>();
    auto* sample =
        WidsManager::getContainer({.child = sampleHolder_, .width = 400, .height = 200, .borderRadius = 8, .pad = 0});
    sample->set_name("sampleWindow");
    sample->set_cursor("grab");
    ui::setAccessibleLabel(*sample, "Sample window");
    auto drag = Gtk::GestureDrag::create();
    // GestureDrag reports offsets from where the drag began, so the position at that moment is
    // saved and each update adds the offsets to it.
    drag->signal_drag_begin().connect([this](double, double) {
        dragLeft_ = state_->sampleLeft;
        dragTop_ = state_->sampleTop;
    });
    drag->signal_drag_update().connect([this, sample](double dx, double dy) {
        // The state computes the new position from the saved start and the offsets, and the widget
        // is moved to whatever the state then holds.
        state_->moveSample(dragLeft_, dragTop_, dx, dy);
        fixed_->move(*sample, state_->sampleLeft, state_->sampleTop);
    });
    sample->add_controller(drag);
    fixed_->put(*sample, state_->sampleLeft, state_->sampleTop);
    overlay->add_overlay(*fixed_);
    return overlay;
}

// ---- Refreshing ----

void AdaptiveThemingSettings::rebuild() {
    stack_->set_visible_child(state_->loading ? "loading" : "page");
    // Apply is enabled only when no apply is running and the state's static canApply allows it.
    applyButton_->set_sensitive(!state_->applying && AdaptiveThemingSettingsState::canApply());
    refreshSample();
    refreshStyles();
    refreshPaths();
    refreshSliders();
}

void AdaptiveThemingSettings::refreshSample() {
    // The whole sample content is built again and replaces the old child in sampleHolder_ on every
    // call.
    const ColorMap palette = ui::paletteNow();
    const Color fg = palette.find("fg").value_or(0xFFFFFFFF);
    const Color text = Logic::sampleText(state_->preview, palette);
    auto* col = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    auto* dots = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 4);
    dots->set_halign(Gtk::Align::END);
    for (Color c : {0xFF4CAF50u, 0xFFFF9800u, 0xFFFF5252u}) dots->append(*square(c, 6));
    col->append(*dots);
    col->append(*ui::gap(12));
    // Both texts twice at the same place: in "fg", and over it in the
    // sample's text colour.
    auto texts = [](Color c) {
        auto* t = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
        t->append(*textIn(sampleTitle, c));
        t->append(*textIn(sampleBody, c, 10));
        return t;
    };
    auto* both = Gtk::make_managed<Gtk::Overlay>();
    both->set_child(*texts(fg));
    both->add_overlay(*texts(text));
    col->append(*both);
    BoxStyle s;
    // The background follows the first preview colour, or the palette's "bg" when there are no
    // preview colours.
    s.fill = Logic::sampleBackground(state_->preview, palette);
    s.radius = 8;
    s.margin = 8;
    s.padX = s.padY = 8;
    auto* content = Gtk::make_managed<AnimatedBox>(s, 0u);
    content->set_name("sampleContent");
    content->setChild(col);
    sampleHolder_->setChild(content);
}

void AdaptiveThemingSettings::refreshStyles() {
    // The "tint" squares read the palette by position, in the palette's own
    // key order.
    const ColorMap palette = ThemeDt::themeColors.size() >= 2 ? ThemeDt::themeColors : ui::paletteNow();
    auto* box = Gtk::make_managed<Gtk::Box>(wide_ ? Gtk::Orientation::HORIZONTAL : Gtk::Orientation::VERTICAL, 10);
    // One button per style, four in all, built fresh on each call. The button whose index matches
    // preview.styleIndex is drawn lightened.
    for (int i = 0; i < 4; ++i) {
        auto* face = Gtk::make_managed<Gtk::Box>(wide_ ? Gtk::Orientation::VERTICAL : Gtk::Orientation::HORIZONTAL, 8);
        auto* squares = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 4);
        for (Color c : Logic::styleSquares(i, state_->preview, AdaptiveTheming::cList, palette))
            squares->append(*square(c, 20));
        face->append(*squares);
        face->append(*WidsManager::getText(Logic::styles[i]));
        // A tap only tells the state which style was chosen; the page is redrawn when the state
        // reports back.
        auto* button = Gtk::make_managed<GetButtons>(ButtonOptions{.onTap = [this, i] { state_->chooseStyle(i); },
                                                                   .child = face,
                                                                   .text = Logic::styles[i],
                                                                   .lighten = i == state_->preview.styleIndex});
        button->set_name(std::string("style-") + Logic::styles[i]);
        box->append(*button);
    }
    stylesHolder_->setChild(box);
}

void AdaptiveThemingSettings::refreshPaths() {
    while (auto* c = pathRows_->get_first_child()) pathRows_->remove(*c);
    for (size_t i = 0; i < AdaptiveTheming::customP.size(); ++i) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
        auto* path = WidsManager::getText(AdaptiveTheming::customP[i], {.maxLines = 3});
        path->set_size_request(190, -1);
        path->set_max_width_chars(24);
        row->append(*path);
        auto* close = ui::flatIconButton("window-close-symbolic", "Remove " + AdaptiveTheming::customP[i], 14);
        // Each button is named and captures the path's index at the time the rows are built.
        close->set_name("removePath" + std::to_string(i));
        close->signal_clicked().connect([this, i] {
            // Not while the button that was clicked is being removed.
            ui::idleWhileAlive(*this, [this, i] { state_->removePath(i); });
        });
        row->append(*close);
        pathRows_->append(*row);
    }
}

// A missing adjustment shows as 0 on its slider.
void AdaptiveThemingSettings::refreshSliders() {
    const auto& adj = state_->preview.adjustments;
    // The flag makes sliderMoved ignore the value_changed signals that these set_value calls emit.
    settingSliders_ = true;
    hue_->set_value(adj.hueOverride.value_or(0));
    sat_->set_value(adj.saturationFactor.value_or(0));
    val_->set_value(adj.lightnessFactor.value_or(0));
    settingSliders_ = false;
    const ColorMap palette = ui::paletteNow();
    const Color fg = palette.find("fg").value_or(0xFFFFFFFF);
    // The hue track uses the hue slider's value rounded to a whole number. The preview track uses
    // the second preview colour. The inactive trough is "fg" at 40% opacity.
    trackStyle().set(Logic::hueTrack(std::round(hue_->get_value())), Logic::previewTrack(state_->preview, palette),
                     ui::withOpacity(fg, 0.4));
}

void AdaptiveThemingSettings::sliderMoved(Gtk::Scale* scale) {
    // Skips the changes refreshSliders makes while it sets values.
    if (settingSliders_) return;
    const double v = scale->get_value();
    // The toolkit may report a value put back by refreshSliders later than
    // it was set: a slider at its stored value changes nothing.
    const auto& adj = state_->preview.adjustments;
    // Chooses the stored adjustment that belongs to this slider; any scale that is neither hue_
    // nor sat_ is treated as the Val. slider.
    const auto& stored = scale == hue_ ? adj.hueOverride : scale == sat_ ? adj.saturationFactor : adj.lightnessFactor;
    // The comparison is exact, so any real drag step reaches the state, while a value matching
    // what is stored does not.
    if (v == stored.value_or(0)) return;
    if (scale == hue_) state_->hueChanged(v);
    else if (scale == sat_) state_->saturationChanged(v);
    else state_->lightnessChanged(v);
}

void AdaptiveThemingSettings::showError(const std::string& message) {
    // Shows the state's message in a dialog on this page, titled "Error".
    WidsManager::showMessage(*this, message, "Error");
}

void AdaptiveThemingSettings::showPicture() {
    // An empty picture clears what is shown. Otherwise the state's pixbuf is wrapped with an added
    // reference and turned into a texture.
    if (state_->picture.empty()) picture_->set_paintable({});
    else picture_->set_paintable(Gdk::Texture::create_for_pixbuf(Glib::wrap(state_->picture.pixbuf(), true)));
}

} // namespace torvia
