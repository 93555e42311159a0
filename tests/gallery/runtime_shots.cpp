// The runtime in both themes: toasts and dialogs over a page, standard controls, surfaces and icons.

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/design/app_theme.h"
#include "core/design/blur.h"
#include "core/design/glass.h"
#include "core/design/icons.h"
#include "core/design/shadow_painter.h"
#include "core/design/theme_animator.h"
#include "core/ui/modal_route.h"
#include "core/ui/overlay_layer.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/styled_text.h"
#include "core/widgets/vemba_toast.h"
#include "gallery/gallery.h"
#include "support/fake_clock.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;

// A page with some content, as a toast or dialog would sit on.
class SamplePage : public QWidget {
public:
  explicit SamplePage(QWidget* parent) : QWidget(parent) {}

protected:
  void paintEvent(QPaintEvent*) override {
    // The palette and theme are looked up on each paint, so the page follows the theme that is set
    // at that moment.
    const AppPalette& p = AppPalette::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), p.background);
    const AppTheme& theme = AppTheme::of(this);
    painter.setFont(theme.text.headlineSmall.font());
    painter.setPen(p.ink);
    painter.drawText(QPointF(24, 96), QStringLiteral("Good morning"));
    painter.setFont(theme.text.bodyMedium.font());
    painter.setPen(p.muted);
    painter.drawText(QPointF(24, 122), QStringLiteral("Three things are waiting for you today."));
    // The accents, icons and titles are matched by index, so a fifth card needs an entry in each
    // array and a new loop bound.
    const QColor accents[] = {p.clay, p.blue, p.green, p.lilac};
    const char* icons[] = {"bolt_outlined", "call_outlined", "restaurant_outlined", "flight_takeoff_outlined"};
    const char* titles[] = {"Pay the electricity bill", "Call the dentist back", "Book dinner for Friday",
                            "Check in for the flight"};
    for (int i = 0; i < 4; ++i) {
      // The cards are 68 high and 84 apart, which leaves gaps of 16. Their tops are 150, 234, 318
      // and 402, so the last ends at 470: all four fit the 560-high dialog window, while the
      // 150-high toast window ends where the first would begin.
      const QRectF card(20, 150 + i * 84, width() - 40, 68);
      // Painted before the card, which then covers the inner part of the shadow.
      paintShadows(painter, card, 24, p.cardShadow);
      painter.setPen(QPen(p.hairline, 1));
      painter.setBrush(p.card);
      painter.drawRoundedRect(card, 24, 24);
      // Without this the disc would get the hairline outline still set from the card.
      painter.setPen(Qt::NoPen);
      painter.setBrush(withAlpha(accents[i], 0.45));
      painter.drawEllipse(QRectF(card.left() + 14, card.top() + 14, 40, 40));
      // Centred in the 40-px disc: the disc starts 14 in from the card's edge, and (40 − 20) / 2
      // adds 10, giving 24.
      drawIcon(painter, QRectF(card.left() + 24, card.top() + 24, 20, 20), QString::fromLatin1(icons[i]), p.ink);
      painter.setFont(theme.text.titleSmall.font());
      painter.setPen(p.ink);
      // A point given to drawText is the baseline of the text, not its top, so the 30 and 50 here
      // are where the letters stand.
      painter.drawText(QPointF(card.left() + 68, card.top() + 30), QString::fromLatin1(titles[i]));
      painter.setFont(theme.text.bodySmall.font());
      painter.setPen(p.muted);
      painter.drawText(QPointF(card.left() + 68, card.top() + 50), QStringLiteral("Suggested by Vemba · 9:41"));
    }
  }
};

VEMBA_SHOT(Toasts) {
  QWidget window;
  window.resize(420, 150);
  auto* page = new SamplePage(&window);
  // The window has no layout, so the page is given the window's full size by hand.
  page->setGeometry(0, 0, 420, 150);
  OverlayLayer* layer = OverlayLayer::install(&window);
  struct Sample {
    ToastKind kind;
    const char* file;
    const char* text;
  };
  // The texts are picked for their shape: one plain line, one long enough to wrap over several
  // lines, a single word, and a notice with a line break between title and detail.
  for (const Sample& s :
       {Sample{ToastKind::success, "toast-success", "Reminder saved for 9:00 tomorrow"},
        Sample{ToastKind::error, "toast-error",
               "Couldn't reach your calendar. Check the connection and try again in a moment, "
               "or reconnect the account from Apps if it keeps failing for a long while yet."},
        Sample{ToastKind::info, "toast-info", "Copied"},
        Sample{ToastKind::notice, "toast-notice", "Your table is booked\nLa Piazza · Friday 20:00"}}) {
    // All four go to the same layer, one after another. Nothing here dismisses a toast, and the
    // clock moves only 300 ms between them, so each is shown while the last is still recent.
    VembaToast::showIn(layer, QString::fromUtf8(s.text), s.kind);
    shot.clock.advance(300ms);
    shot.save(&window, QString::fromLatin1(s.file));
  }
}

VEMBA_SHOT(Dialogs) {
  QWidget window;
  window.resize(420, 560);
  auto* page = new SamplePage(&window);
  page->setGeometry(window.rect());
  // Installed before the first dialog is asked for, as the dialogs are given only the page and not
  // the layer.
  OverlayLayer::install(&window);
  {
    // The block keeps the task alive while the dialog is open and ends it before the second dialog
    // starts. The result isn't used; the dialog is closed through its route.
    auto task = confirm(page, QStringLiteral("Delete"), QStringLiteral("Delete this chat?"),
                        QStringLiteral("The conversation and its tasks are removed for good."), true);
    shot.clock.advance(300ms);
    shot.save(&window, QStringLiteral("dialog-confirm"));
    // The route is found from the window, not the page. The clock moves on once more after the
    // dismissal, so the closing dialog has time to leave before the prompt is opened.
    window.findChild<ModalRoute*>()->dismiss();
    shot.clock.advance(300ms);
  }
  {
    auto task = promptText(page, QStringLiteral("Weekend in Lisbon"), QStringLiteral("Rename chat"));
    shot.clock.advance(300ms);
    shot.save(&window, QStringLiteral("dialog-prompt"));
    // Dismisses every route still under the window, not just the first one found. findChildren
    // returns its own list, so closing a route doesn't disturb the loop.
    for (auto* route : window.findChildren<ModalRoute*>()) route->dismiss();
    shot.clock.advance(300ms);
  }
}

VEMBA_SHOT(StandardControls) {
  QWidget panel;
  panel.resize(400, 560);
  auto* column = new QVBoxLayout(&panel);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(14);
  // The text styles and the button's icon colour are taken once, while the panel is built, so the
  // panel belongs to the theme in force at that moment.
  const AppTheme& theme = AppTheme::of(&panel);
  column->addWidget(new StyledText(QStringLiteral("Settings"), theme.text.headlineMedium, &AppPalette::ink));
  column->addWidget(new StyledText(QStringLiteral("Text styles in DM Sans, icons from the Material fonts."),
                                   theme.text.bodyMedium, &AppPalette::muted));
  auto* empty = new QLineEdit();
  empty->setPlaceholderText(QStringLiteral("Search chats"));
  column->addWidget(empty);
  auto* filled = new QLineEdit(QStringLiteral("ada@example.com"));
  column->addWidget(filled);
  auto* error = new QLineEdit(QStringLiteral("not a number"));
  // A dynamic property: QLineEdit itself gives "error" no meaning, so it is there for the
  // application's styling. The same goes for "variant" on the buttons and "switch" on the check
  // boxes below. All are set before the panel is shown.
  error->setProperty("error", true);
  column->addWidget(error);
  auto* filledButton = new QPushButton(QStringLiteral("Continue"));
  filledButton->setIcon(makeIcon(QStringLiteral("arrow_forward"), 18, AppPalette::of(&panel).onPrimary));
  column->addWidget(filledButton);
  auto* row = new QHBoxLayout();
  auto* outlined = new QPushButton(QStringLiteral("Not now"));
  outlined->setProperty("variant", QStringLiteral("outlined"));
  auto* disabled = new QPushButton(QStringLiteral("Send"));
  disabled->setEnabled(false);
  auto* text = new QPushButton(QStringLiteral("Learn more"));
  text->setProperty("variant", QStringLiteral("text"));
  row->addWidget(outlined);
  row->addWidget(disabled);
  row->addWidget(text);
  column->addLayout(row);
  auto* toggles = new QHBoxLayout();
  auto* on = new QCheckBox(QStringLiteral("Notifications"));
  on->setProperty("switch", true);
  on->setChecked(true);
  auto* off = new QCheckBox(QStringLiteral("Sounds"));
  off->setProperty("switch", true);
  auto* check = new QCheckBox(QStringLiteral("Remember"));
  check->setChecked(true);
  toggles->addWidget(on);
  toggles->addWidget(off);
  toggles->addWidget(check);
  column->addLayout(toggles);
  auto* progress = new QProgressBar();
  // On the default range of 0 to 100, so the bar is 62 percent full.
  progress->setValue(62);
  column->addWidget(progress);
  auto* notes =
      new QPlainTextEdit(QStringLiteral("Buy oat milk\nCall Rosa about Sunday\nRenew the parking permit\n"
                                        "Send the invoice\nPick up the parcel\nBook the car service"));
  // Six lines in 96 px leave less than 16 px each once the margins are taken off, so at ordinary
  // text sizes the text overflows and the scroll bar shows.
  notes->setFixedHeight(96);
  column->addWidget(notes);
  // Takes up the spare height, so the controls above keep their own heights in the 560-high panel.
  column->addStretch(1);
  // The filled field has the focus: its 1.4 wide focus outline shows.
  panel.setAttribute(Qt::WA_DontShowOnScreen);
  panel.show();
  // A widget receives focus only in the active window, and this panel never appears on screen to
  // be activated, so it is made active by hand before setFocus().
  QApplication::setActiveWindow(&panel);
  filled->setFocus();
  shot.save(&panel, QStringLiteral("controls"));
}

VEMBA_SHOT(SurfacesAndIcons) {
  class Surfaces : public QWidget {
  protected:
    void paintEvent(QPaintEvent*) override {
      const AppPalette& p = AppPalette::of(this);
      QPainter painter(this);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.fillRect(rect(), p.background);
      // A colourful band behind the glass so the blur shows.
      const QColor band[] = {p.clay, p.blue, p.green, p.lilac, p.coral};
      for (int i = 0; i < 5; ++i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(band[i]);
        painter.drawEllipse(QPointF(40 + i * 80, 60), 34, 34);
      }
      // The discs reach from y 26 to 94 and the glass from 30 to 90, so 4 px of sharp colour stay
      // visible above and below it.
      const QRectF glassRect(24, 30, width() - 48, 60);
      // What lies behind the glass is painted again into an image, because the blur needs pixels
      // to work on. At twice the size, 420 × 450 becomes 840 × 900, while the ratio of 2 lets the
      // drawing code keep the widget's coordinates.
      QImage backdrop(size() * 2, QImage::Format_ARGB32_Premultiplied);
      backdrop.setDevicePixelRatio(2);
      {
        // The inner block ends this painter before the image is copied from.
        QPainter b(&backdrop);
        b.fillRect(QRectF(0, 0, width(), height()), p.background);
        for (int i = 0; i < 5; ++i) {
          b.setRenderHint(QPainter::Antialiasing);
          b.setPen(Qt::NoPen);
          b.setBrush(band[i]);
          b.drawEllipse(QPointF(40 + i * 80, 60), 34, 34);
        }
      }
      // copy() counts in the image's own pixels, so the rectangle is doubled: (24, 30) with 372 ×
      // 60 becomes (48, 60) with 744 × 120.
      QImage cut = backdrop.copy(QRect((glassRect.topLeft() * 2).toPoint(), (glassRect.size() * 2).toSize()));
      blurImage(cut, 48);
      // With a ratio of 2, the 744 × 120 cut covers the 372 × 60 glass exactly.
      cut.setDevicePixelRatio(2);
      paintGlass(painter, glassRect, 30, p, cut);
      painter.setFont(AppTheme::of(this).text.titleMedium.font());
      painter.setPen(p.ink);
      painter.drawText(glassRect, Qt::AlignCenter, QStringLiteral("Glass surface"));

      const ShadowList* lists[] = {&p.cardShadow, &p.floatingShadow, &p.liftedShadow};
      const char* labels[] = {"card", "floating", "lifted"};
      for (int i = 0; i < 3; ++i) {
        // A pitch of 128 with 100-px boxes leaves 28 px between them for the shadows to spread
        // into. The radius of 28 is given to both the shadow and the box so that their corners
        // match.
        const QRectF box(24 + i * 128, 130, 100, 100);
        paintShadows(painter, box, 28, *lists[i]);
        painter.setPen(QPen(p.hairline, 1));
        painter.setBrush(p.card);
        painter.drawRoundedRect(box, 28, 28);
        painter.setPen(p.muted);
        painter.setFont(AppTheme::of(this).text.labelMedium.font());
        painter.drawText(box, Qt::AlignCenter, QString::fromLatin1(labels[i]));
      }
      const char* names[] = {"bolt_outlined",
                             "call_outlined",
                             "check_circle_outlined",
                             "error_outline",
                             "info_outlined",
                             "notifications_none",
                             "search",
                             "menu",
                             "arrow_back",
                             "close_rounded",
                             "mic_none_outlined",
                             "location_on_outlined",
                             "wifi_off",
                             "favorite_border",
                             "payments_outlined",
                             "calendar_today_outlined"};
      for (int i = 0; i < 16; ++i) {
        // Eight icons to a row: the remainder gives the column and the whole-number division the
        // row. Icon 9 is column 1, row 1, at (70, 316).
        const QRectF cell(24 + (i % 8) * 46, 270 + (i / 8) * 46, 24, 24);
        drawIcon(painter, cell, QString::fromLatin1(names[i]), p.ink);
      }
      const QColor swatches[] = {
          p.background, p.ink,    p.card,    p.primary,  p.onPrimary, p.secondary, p.onSecondary, p.sunken, p.muted,
          p.peach,      p.danger, p.success, p.hairline, p.line,      p.glass,     p.focusRing,   p.bubble, p.cream,
          p.clay,       p.blue,   p.green,   p.lilac,    p.coral,     p.violet,    p.deepGreen,   p.orange};
      for (int i = 0; i < 26; ++i) {
        // Thirteen to a row, so the 26 colours fill two rows exactly; swatch 13 starts the second
        // at (24, 408). The loop bound has to follow the list above.
        const QRectF sw(24 + (i % 13) * 28, 380 + (i / 13) * 28, 22, 22);
        painter.setPen(QPen(p.hairline, 1));
        painter.setBrush(swatches[i]);
        painter.drawRoundedRect(sw, 6, 6);
      }
    }
  } surfaces;
  // The widget isn't in a layout, so its size is set here. The last row of swatches ends at 430,
  // which leaves 20 px below it.
  surfaces.resize(420, 450);
  shot.save(&surfaces, QStringLiteral("surfaces"));
}

}  // namespace
}  // namespace vemba
