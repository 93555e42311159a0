// Every component of the kit, in both themes.

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

#include "core/design/app_palette.h"
#include "core/design/app_theme.h"
#include "core/design/theme_animator.h"
#include "core/widgets/app_logo.h"
#include "core/widgets/avatar_stack.h"
#include "core/widgets/back_circle.h"
#include "core/widgets/brand_label.h"
#include "core/widgets/chip_pill.h"
#include "core/widgets/dotted_list.h"
#include "core/widgets/empty_view.h"
#include "core/widgets/error_view.h"
#include "core/widgets/glass_box.h"
#include "core/widgets/glass_panel.h"
#include "core/widgets/initial_avatar.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/live_badge.h"
#include "core/widgets/loading_view.h"
#include "core/widgets/mascot_orb.h"
#include "core/widgets/one_password_mark.h"
#include "core/widgets/outline_pill.h"
#include "core/widgets/page_header.h"
#include "core/widgets/quiet_note.h"
#include "core/widgets/row_card.h"
#include "core/widgets/screen_header.h"
#include "core/widgets/search_pill.h"
#include "core/widgets/section_caps.h"
#include "core/widgets/segmented_pills.h"
#include "core/widgets/soft_circle.h"
#include "core/widgets/status_dot.h"
#include "core/widgets/target_glyph.h"
#include "core/widgets/vemba_loader.h"
#include "core/widgets/vemba_mark.h"
#include "core/widgets/vemba_mascot.h"
#include "core/widgets/vemba_wordmark.h"
#include "core/widgets/waiting_dots.h"
#include "core/widgets/widget_paint.h"
#include "gallery/gallery.h"
#include "support/fake_clock.h"

namespace vemba {
namespace {

// Stacks the children at the full width of the box. The layout makes the box their parent, so they
// are deleted with it; the box itself has no parent yet and belongs to the caller.
QWidget* column(std::initializer_list<QWidget*> children, int spacing = 14) {
  auto* box = new QWidget();
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* child : children) layout->addWidget(child);
  return box;
}

// Lines the children up at the left, centred on a common line. They are owned by the returned box,
// as in column().
QWidget* row(std::initializer_list<QWidget*> children, int spacing = 12) {
  auto* box = new QWidget();
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* child : children) layout->addWidget(child, 0, Qt::AlignVCenter);
  // The stretch takes the spare width, so the children stay together instead of spreading over the
  // row.
  layout->addStretch(1);
  return box;
}

// A settings-like row: a soft icon circle, a title over a subtitle, and a chevron.
QWidget* sampleRow(const QString& icon, const QString& title, const QString& subtitle) {
  auto* box = new QWidget();
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(16, 14, 16, 14);
  layout->setSpacing(12);
  layout->addWidget(new SoftCircle({icon, std::nullopt, std::nullopt}, 36));
  // The stretch factor of 1 gives the text the width left by the two circles, which pushes the
  // chevron to the right edge.
  layout->addWidget(column({new PaletteText(title, {dmSans(15, 500), role(&AppPalette::ink)}),
                            new PaletteText(subtitle, {dmSans(13), role(&AppPalette::muted)})},
                           2),
                    1);
  // The chevron is a SoftCircle as well, but its circle is as small as the glyph (18) and its fill
  // is transparent, so just the glyph shows.
  layout->addWidget(new SoftCircle({QStringLiteral("chevron_right"), 18, role(&AppPalette::muted, 0.7)}, 18,
                                   fixedColor(Qt::transparent)));
  return box;
}

VEMBA_SHOT(Pills) {
  // The widgets are made inside the function handed to sheet(), so a call of it gives a fresh tree
  // and no widget is shared between two pictures.
  shot.sheet(QStringLiteral("pills"), [] {
    // Switching expand off lets several pills stand side by side in one row; the pills without
    // these options keep the default.
    PillOptions narrow;
    narrow.expand = false;
    PillOptions withIcon;
    withIcon.icon = QStringLiteral("add");
    withIcon.height = 44;
    withIcon.fontSize = 14;
    // The pills labelled Disabled get an empty callback where the others get one that does
    // nothing. That difference is what sets the two states apart, so an empty lambda must not be
    // swapped for {}.
    return column({new InkPill(QStringLiteral("Continue"), [] {}),
                   new InkPill(
                       QStringLiteral("New chat"), [] {}, withIcon),
                   new OutlinePill(QStringLiteral("Not now"), [] {}),
                   row({new InkPill(
                            QStringLiteral("Send"), [] {}, narrow),
                        new InkPill(QStringLiteral("Disabled"), {}, narrow),
                        new OutlinePill(QStringLiteral("Disabled"), {}, narrow)})});
  });
}

VEMBA_SHOT(Chips) {
  shot.sheet(QStringLiteral("chips"), [] {
    // The chips show one chosen among four. The segmented controls are given index 0 of two and
    // index 1 of three, and the first also gets a list with one number for its two labels, so a
    // segment without a number is pictured too.
    return column(
        {row({new ChipPill(QStringLiteral("All"), true, [] {}), new ChipPill(QStringLiteral("Travel"), false, [] {}),
              new ChipPill(QStringLiteral("Food"), false, [] {}), new ChipPill(QStringLiteral("Bills"), false, [] {})},
             8),
         new SegmentedPills({QStringLiteral("Open"), QStringLiteral("Handled")}, 0, [](int) {}, {3}),
         new SegmentedPills({QStringLiteral("Day"), QStringLiteral("Week"), QStringLiteral("Month")}, 1, [](int) {})});
  });
}

VEMBA_SHOT(SearchPill) {
  shot.sheet(QStringLiteral("search-pill"), [] {
    // Built ahead of the column because its text has to be set through field(); the second pill
    // stays empty, so the hint and the typed text are seen together.
    auto* filled = new SearchPill(QStringLiteral("Search chats"), {}, QStringLiteral("drawer-search"));
    filled->field()->setText(QStringLiteral("Dinner on Friday"));
    return column({new SearchPill(QStringLiteral("Search chats"), {}, QStringLiteral("drawer-search")), filled});
  });
}

VEMBA_SHOT(Headers) {
  shot.sheet(QStringLiteral("headers"), [] {
    PageHeaderOptions withSubtitle;
    withSubtitle.subtitle = QStringLiteral("Three people can see what Vemba does for you");
    withSubtitle.titleSize = 20;
    // The chip is a widget and can have one parent, so these options serve a single header. Using
    // them for a second one would hand both the same chip.
    withSubtitle.trailing = new ChipPill(QStringLiteral("Edit"), false, [] {});
    auto* hidden = new QWidget();
    // The property sits on the wrapper and not on the header. The header is created without a
    // parent and gets the wrapper as one in addWidget(), so a search through its parents can find
    // the property from then on, not in its constructor.
    hidden->setProperty("menuVisible", false);
    auto* hiddenLayout = new QVBoxLayout(hidden);
    hiddenLayout->setContentsMargins(0, 0, 0, 0);
    hiddenLayout->addWidget(new PageHeader(PageHeaderVariant::back, QStringLiteral("Trusted people"), withSubtitle));
    // The four headers cover a plain title, a subtitle with a trailing chip, a back link with an
    // empty title, and a screen header whose long description has to wrap or fit.
    return column({new PageHeader(PageHeaderVariant::back, QStringLiteral("Saved places")), hidden,
                   new PageHeader(PageHeaderVariant::backLink, QString()),
                   new ScreenHeader(QStringLiteral("Routines"),
                                    QStringLiteral("Things Vemba does for you on a schedule, like a morning brief."))},
                  18);
  });
}

VEMBA_SHOT(Surfaces) {
  shot.sheet(QStringLiteral("row-card-glass"), [] {
    // The two texts are made first and then passed to the glass surfaces as their content. The
    // shadow is given as a pointer to a palette member, so it names an entry of the palette and
    // not a colour fixed here.
    auto* note = new QuietNote(QStringLiteral("Glass panels float over the page and let its colour through."));
    auto* tap = new PaletteText(QStringLiteral("A glass panel you can tap"), {dmSans(15, 500), role(&AppPalette::ink)});
    return column({new RowCard({sampleRow(QStringLiteral("bolt_outlined"), QStringLiteral("Connected apps"),
                                          QStringLiteral("Gmail, Calendar and 3 more")),
                                sampleRow(QStringLiteral("place_outlined"), QStringLiteral("Saved places"),
                                          QStringLiteral("Home, Office")),
                                sampleRow(QStringLiteral("key_outlined"), QStringLiteral("Passwords"),
                                          QStringLiteral("Kept in Vemba Vault"))}),
                   new GlassPanel(tap, QMargins(18, 16, 18, 16), 20, [] {}),
                   new GlassBox(note, 24, QMargins(18, 16, 18, 16), 24, &AppPalette::floatingShadow)});
  });
}

VEMBA_SHOT(Marks) {
  shot.sheet(QStringLiteral("avatars-dots-circles"), [] {
    // The avatar names are edge cases: a lower-case name, an accented first letter, a flag built
    // from two code points (four UTF-16 units, so taking one unit would cut it), and three spaces
    // that hold no letter at all. The stacks take five names and one, to show both a crowded and a
    // single stack. Where a role is passed it replaces the default colour.
    return column(
        {new SectionCaps(QStringLiteral("Recents"), {}, 0.3),
         row({new StatusDot(true, 8), new StatusDot(true, 8, role(&AppPalette::clay)),
              new StatusDot(true, 8, role(&AppPalette::success)), new StatusDot(false, 8), new StatusDot(true, 6)}),
         row({new InitialAvatar(QStringLiteral("maya rao"), 40), new InitialAvatar(QStringLiteral("Élodie"), 40),
              new InitialAvatar(QStringLiteral("\U0001F1EE\U0001F1F3 Trip"), 40),
              new InitialAvatar(QStringLiteral("   "), 40),
              new InitialAvatar(QStringLiteral("Jon"), 32, role(&AppPalette::primary), role(&AppPalette::onPrimary))}),
         row({new AvatarStack({QStringLiteral("Ana"), QStringLiteral("Ben"), QStringLiteral("Cleo"),
                               QStringLiteral("Dev"), QStringLiteral("Eli")}),
              new AvatarStack({QStringLiteral("Sam")})}),
         row({new SoftCircle({QStringLiteral("schedule"), std::nullopt, std::nullopt}, 40),
              new SoftCircle({QStringLiteral("favorite_border"), std::nullopt, role(&AppPalette::coral)}, 40,
                             role(&AppPalette::coral, 0.2)),
              new SoftCircle({QStringLiteral("bolt_outlined"), std::nullopt, role(&AppPalette::ink)}, 40,
                             role(&AppPalette::lilac, 0.45)),
              new BackCircle([] {})}),
         new QuietNote(QStringLiteral("Vemba only reads what you allow, and you can take it back at any time."))});
  });
}

VEMBA_SHOT(Loaders) {
  shot.sheet(QStringLiteral("loaders"), [] {
    auto* loading = new LoadingView();
    // The fixed height keeps the view to a strip of 60 pixels in the column, whatever height it
    // would ask for itself.
    loading->setFixedHeight(60);
    // The same loader appears at two sizes and then in a second colour at the smaller size, so
    // size and colour can be compared separately.
    return column({row({new VembaLoader(42), new VembaLoader(22), new VembaLoader(22, role(&AppPalette::clay))}),
                   row({new WaitingDots(), new LiveBadge()}), loading});
  });
}

VEMBA_SHOT(StateViews) {
  // make_exception_ptr wraps the error without throwing it, which gives the view what a failed
  // load would hand over. The second callback makes the view one that can be acted on.
  shot.sheet(QStringLiteral("error-view"),
             [] { return new ErrorView(std::make_exception_ptr(std::runtime_error("boom")), [] {}); });
  shot.sheet(QStringLiteral("empty-view"), [] {
    return new EmptyView(QStringLiteral("No routines yet"),
                         QStringLiteral("Ask Vemba to do something every morning and it shows up here."),
                         VembaPose::sleeping);
  });
}

VEMBA_SHOT(Mascot) {
  shot.sheet(
      QStringLiteral("mascot-poses"),
      [] {
        auto* box = new QWidget();
        auto* grid = new QGridLayout(box);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(10);
        // The order here is the order in the grid. A pose added to the list gets its cell without
        // other changes, as the position is worked out from the index.
        const VembaPose::Value poses[] = {
            VembaPose::hero, VembaPose::listening, VembaPose::thinking, VembaPose::browsing, VembaPose::booking,
            VembaPose::done, VembaPose::sleeping,  VembaPose::confused, VembaPose::stuck,    VembaPose::calling};
        int i = 0;
        for (const auto pose : poses) {
          // mid(10) drops ten characters, the length of "VembaPose.", so a text such as
          // "VembaPose.hero" leaves "hero" as the label. Renaming the type would need another
          // number here.
          auto* cell = column({new VembaMascot(pose, 92),
                               new PaletteText(VembaPose(pose).toString().mid(10),
                                               {dmSans(11, 500), role(&AppPalette::muted), 0, 1, Qt::AlignHCenter})},
                              4);
          // Five to a line: i = 7, confused, lands in row 1, column 2, and the ten poses fill two
          // lines exactly.
          grid->addWidget(cell, i / 5, i % 5, Qt::AlignCenter);
          ++i;
        }
        return box;
      },
      620);
  shot.sheet(
      QStringLiteral("mascot-orb"),
      [] {
        // Four states share one size and needsYou is drawn larger at 96; row() centres them
        // vertically, so the orbs keep a common middle line.
        return row({new MascotOrb(MascotState::idle, 56), new MascotOrb(MascotState::listening, 56),
                    new MascotOrb(MascotState::searching, 56), new MascotOrb(MascotState::thinking, 56),
                    new MascotOrb(MascotState::needsYou, 96)},
                   4);
      },
      620);
}

VEMBA_SHOT(Brand) {
  shot.sheet(QStringLiteral("brand"), [] {
    // Marks are drawn with and without a colour of their own, and at more than one size, so a
    // shape that breaks when small or tinted shows up beside one that holds.
    return column(
        {row({new AppLogo(56), new AppLogo(40), new VembaMark(32), new VembaMark(32, role(&AppPalette::clay))}),
         new VembaWordmark(30), new BrandLabel(role(&AppPalette::muted)),
         new DottedList({QStringLiteral("Books tables and rides for you"),
                         QStringLiteral("Reads only the inboxes you connect"),
                         QStringLiteral("Asks before it pays for anything")}),
         row({new TargetGlyph(24, role(&AppPalette::ink)), new TargetGlyph(24, role(&AppPalette::coral)),
              new OnePasswordMark(30), new OnePasswordMark(13)})});
  });
}

// Half-way through a change to the other theme: the painted views blend, the standard controls keep the
// old theme's style sheet until the last frame.
VEMBA_SHOT(ThemeBlend) {
  // The page lives on the stack and has no parent; the widgets below become its descendants and go
  // with it at the end of the function.
  QWidget page;
  page.setFixedWidth(380);
  auto* layout = new QVBoxLayout(&page);
  layout->setContentsMargins(20, 20, 20, 20);
  auto* field = new QLineEdit(QStringLiteral("A text field"));
  auto* check = new QCheckBox(QStringLiteral("A check box"));
  // Checked, so the picture includes the mark and its fill as well as the outline.
  check->setChecked(true);
  layout->addWidget(
      column({new RowCard({sampleRow(QStringLiteral("place_outlined"), QStringLiteral("Saved places"),
                                     QStringLiteral("Home, Office"))}),
              new InkPill(QStringLiteral("Continue"), [] {}), new OutlinePill(QStringLiteral("Not now"), [] {}), field,
              check, new QPushButton(QStringLiteral("A push button")), new QLabel(QStringLiteral("A label"))}));
  // Must be set before show(): the page is then polished and laid out like a visible one without
  // appearing on the screen.
  page.setAttribute(Qt::WA_DontShowOnScreen);
  page.show();
  // Lets work queued by show() finish under the old theme, before the change begins.
  shot.clock.flush();
  ThemeAnimator& animator = ThemeAnimator::instance();
  // Kept as a copy, because apply() below changes the animator's theme and the old one is needed
  // at the end.
  const AppTheme from = animator.theme();
  animator.apply(shot.dark() ? AppTheme::light() : AppTheme::dark());
  // The picture is taken 96 ms into the change. A step past the end of the blend would show the
  // new theme alone.
  shot.clock.advance(std::chrono::milliseconds(96));
  shot.save(&page, QStringLiteral("theme-blend-mid"));
  // Brings the total to 296 ms, so the change has run on well beyond the pictured moment before
  // the theme is set again.
  shot.clock.advance(std::chrono::milliseconds(200));
  // The animator is one instance shared with the other shots, so the theme found at the start is
  // put back; otherwise they would begin in the opposite one.
  animator.apply(from, false);
}

}  // namespace
}  // namespace vemba
