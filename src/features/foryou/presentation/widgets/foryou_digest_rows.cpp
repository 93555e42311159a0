/*
 * Shows a digest's rows with optional action buttons, and reports what the user does through the
 * action, track and mail signals of ForYouDigestRows. The constructor decides which rows are
 * tappable, then picks one of three ways to hold them: a fitted set that counts the rows it hides,
 * a virtual column for long lists, or a plain column. Whichever it picks becomes content_, which
 * heightForWidth measures and resizeEvent stretches over the widget. Options are read at
 * construction only, so a change in the busy or disabled state needs a new widget.
 */
#include "features/foryou/presentation/widgets/foryou_digest_rows.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "core/design/app_palette.h"
#include "core/text/readable_text.h"
#include "core/ui/virtual_column.h"
#include "core/widgets/widget_paint.h"
#include "features/foryou/presentation/fit/fit_layouts.h"
#include "features/foryou/presentation/widgets/foryou_action_buttons.h"
#include "features/foryou/presentation/widgets/foryou_card_parts.h"
#include "features/foryou/presentation/widgets/foryou_icon_view.h"
#include "features/foryou/presentation/widgets/foryou_tracker_view.h"

#include <cmath>

namespace vemba {

// The style is fixed to secondary, and the button's colour, tone and art are not carried over:
// they matter only for drawing the pill.
ForYouAction forYouRowAction(const ForYouRowButton& button) {
  ForYouAction action;
  action.id = button.id;
  action.label = button.label;
  action.style = ForYouActionStyle::secondary;
  action.about = button.about;
  return action;
}

// An ink found for the button's colour beats its tone. Nullopt means no tint, and callers choose
// their own fallback: the normal ink for text, the hairline for the border.
std::optional<QColor> forYouRowButtonTint(const AppPalette& palette, const ForYouRowButton& button) {
  if (auto ink = forYouPairInk(palette, button.color)) return ink;
  if (button.tone == QStringLiteral("ready")) return palette.deepGreen;
  if (button.tone == QStringLiteral("pending")) return palette.orange;
  return std::nullopt;
}

namespace {

// A free function taking the button as an argument, because it runs while the PillButton base is
// being constructed, before button_ exists.
PillOptions rowButtonOptions(const ForYouRowButton& button, bool running, bool large) {
  PillOptions options;
  options.expand = false;
  options.fontSize = large ? 13 : 12;
  options.height = large ? 32 : 28;
  const qreal side = options.fontSize + 2;
  // The tint function outlives this call, so it holds its own copy instead of the reference.
  const ForYouRowButton b = button;
  const ColorRole tint = [b](const AppPalette& p) { return forYouRowButtonTint(p, b).value_or(p.ink); };
  // The spinner takes the place of the art while the action runs; both have the same side length,
  // so the leading slot keeps its size.
  if (running) {
    options.leading = new ForYouSpinner(side, false);
  } else if (button.art) {
    auto* art = new ForYouIconView(button.art, side, nullptr, tint);
    art->setObjectName(QStringLiteral("for-you-row-button-art"));
    options.leading = art;
  }
  // Reserves room on the right for the "open" mark: at font size 12 that is 12 + 4 + 13 = 29. The
  // same condition in the ForYouRowButtonPill constructor creates the mark, so the two must stay
  // in step.
  const bool mark = !running && !button.art && button.kind == QStringLiteral("link");
  options.padding = QMargins(12, 0, mark ? 12 + 4 + int(std::ceil(options.fontSize + 1)) : 12, 0);
  return options;
}

}  // namespace

// While disabled or running the pill receives an empty function instead of onTap, so the caller's
// callback cannot be run twice for one action.
ForYouRowButtonPill::ForYouRowButtonPill(const ForYouRowButton& button, std::function<void()> onTap, bool disabled,
                                         bool running, bool large, QWidget* parent)
    : PillButton(button.label, disabled || running ? std::function<void()>() : std::move(onTap),
                 rowButtonOptions(button, running, large), parent),
      button_(button) {
  setObjectName(keyFor(button.id));
  if (button.about) setToolTip(*button.about);
  if (!running && !button.art && button.kind == QStringLiteral("link")) {
    const ForYouRowButton b = button;
    trailing_ = new ForYouGlyph(QStringLiteral("open_in_new_rounded"), options().fontSize + 1,
                                [b, this](const AppPalette& p) {
                                  return isEnabled() ? forYouRowButtonTint(p, b).value_or(p.ink) : p.muted;
                                },
                                this);
    // Lets clicks on the mark fall through to the pill beneath it.
    trailing_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
}

PillButton::Colors ForYouRowButtonPill::colors() const {
  const AppPalette& p = AppPalette::of(this);
  const std::optional<QColor> tint = forYouRowButtonTint(p, button_);
  return {p.card, tint.value_or(p.hairline), isEnabled() ? tint.value_or(p.ink) : p.muted};
}

// The mark is not in a layout, so it is placed by hand at each resize. In a pill of 100 by 28 with
// a 13 px mark it lands at x = 75, y = 7, within the right padding from rowButtonOptions.
void ForYouRowButtonPill::resizeEvent(QResizeEvent* event) {
  PillButton::resizeEvent(event);
  if (!trailing_) return;
  const int side = int(std::ceil(options().fontSize + 1));
  trailing_->setGeometry(width() - 12 - side, (height() - side) / 2, side, side);
}

namespace {

// One digest row; a tappable one takes clicks, Enter and Space.
class DigestRowView : public QWidget {
public:
  // Created without a parent and adopted by whichever container it is handed to. The owner pointer
  // is kept separately because the row's parent is not necessarily the ForYouDigestRows that emits
  // its signals.
  DigestRowView(const ForYouRow& row, int index, const ForYouDigestRows::Options& options,
                const std::shared_ptr<ForYouLineBudget>& budget, bool tappable, ForYouDigestRows* owner)
      : QWidget(nullptr), row_(row), tappable_(tappable), owner_(owner), disabled_(options.disabled) {
    const qreal titleSize = options.large ? 17 : 14;
    const qreal detailSize = titleSize - 1.5;
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    // Status rows are just a pill: they return before the detail, button, badge and focus setup
    // below.
    if (row.icon == QStringLiteral("status") || row.icon == QStringLiteral("status_failed")) {
      const bool failed = row.icon == QStringLiteral("status_failed");
      auto* pill = new ForYouPill(row.title, {dmSans(options.large ? 14 : 12.5, 500), role(&AppPalette::ink), 0, 2},
                                  failed ? roleWithAlpha(&AppPalette::clay, 0.45) : role(&AppPalette::secondary),
                                  QMargins(30, 5, 10, 5), std::nullopt, this);
      auto* icon = new ForYouGlyph(failed ? QStringLiteral("error_outline") : QStringLiteral("schedule"), 14,
                                   role(&AppPalette::ink), pill);
      // The icon is a child of the pill outside any layout. It spans x = 10 to 24, inside the
      // pill's 30 px left padding, so the title starts clear of it.
      icon->move(10, 5 + 1);
      box->addWidget(pill, 0, Qt::AlignLeft | Qt::AlignTop);
      box->addStretch(1);
      return;
    }
    const qreal iconSize = options.large ? 22 : 19;
    const ForYouNamedIcon fallback = forYouRowIcon(row.icon);
    auto* lead = new ForYouIconView(row.art, iconSize, new ForYouGlyph(fallback.material, iconSize, fallback.color),
                                    std::nullopt, this);
    auto* leadBox = new QVBoxLayout;
    leadBox->setContentsMargins(0, 1, 12, 0);
    leadBox->addWidget(lead);
    leadBox->addStretch(1);
    box->addLayout(leadBox);

    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    QFont titleFont = dmSans(titleSize, 600);
    titleFont.setUnderline(tappable);
    column->addWidget(new PaletteText(row.title, {titleFont, role(&AppPalette::ink), 1.3, 1}, this));
    if (const auto detail = row.shownDetail()) {
      const PaletteText::Style detailStyle{dmSans(detailSize), role(&AppPalette::muted), 1.4, 0};
      // With a shared budget the detail registers under its row index, and the lines are divided
      // between rows. Without one each row has its own cap: 8 when large, 0 for large chat and
      // group rows, otherwise detailLines raised to at least 1.
      if (budget) {
        column->addWidget(new ForYouMessageLines(*detail, detailStyle, budget, index, this));
      } else {
        PaletteText::Style capped = detailStyle;
        const bool chat = row.icon == QStringLiteral("chat") || row.icon == QStringLiteral("group");
        capped.maxLines = options.large ? (chat ? 0 : 8) : std::max(1, options.detailLines);
        column->addWidget(new PaletteText(*detail, capped, this));
      }
    }
    box->addLayout(column, 1);

    // A row with a button it may not run shows neither button nor badge, since the badge branch
    // requires that there is no button.
    if (row.button && options.runsButtons) {
      const ForYouAction action = forYouRowAction(*row.button);
      box->addSpacing(8);
      // Any busy action disables the buttons of all rows, but only the one whose id matches busyId
      // shows the spinner.
      box->addWidget(new ForYouRowButtonPill(*row.button, [owner, action] { emit owner->action(action); },
                                             options.disabled || options.busyId.has_value(),
                                             options.busyId == row.button->id, options.large, this),
                     0, Qt::AlignTop);
    } else if (!row.button && row.badge) {
      box->addSpacing(8);
      box->addWidget(new ForYouPill(*row.badge, {dmSans(11, 600), role(&AppPalette::ink), 0, 1},
                                    roleWithAlpha(&AppPalette::clay, 0.6), QMargins(9, 3, 9, 3), std::nullopt, this),
                     0, Qt::AlignTop);
    }
    if (tappable_) {
      setCursor(Qt::PointingHandCursor);
      setFocusPolicy(Qt::StrongFocus);
      setAccessibleName(row.title);
      setProperty("focusRingRadius", 10);
    }
  }

protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (tappable_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) tap();
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (tappable_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
      tap();
      return;
    }
    QWidget::keyPressEvent(event);
  }

private:
  // A disabled row ignores the tap. A track is tried before a mail, so a row with both emits only
  // track.
  void tap() {
    if (disabled_) return;
    if (row_.track && owner_)
      emit owner_->track(*row_.track);
    else if (row_.mail && owner_)
      emit owner_->mail(*row_.mail);
  }
  ForYouRow row_;
  bool tappable_;
  ForYouDigestRows* owner_;
  bool disabled_;
};

// More rows than a fitted card could show at any size.
constexpr int kFittedRowsBuilt = 100;
// Up to this many rows are built at once; a longer list builds only the rows in view.
constexpr int kRowsBuiltAtOnce = 40;

}  // namespace

// Turns on height-for-width so that layouts ask heightForWidth, as wrapped details make the height
// depend on the width.
ForYouDigestRows::ForYouDigestRows(const QList<ForYouRow>& rows, Options options, QWidget* parent) : QWidget(parent) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // Only a fitted, adaptive list has a budget. It is null in the plain column branch further down,
  // even though it is passed along there.
  std::shared_ptr<ForYouLineBudget> budget =
      options.fitted && options.adaptive ? std::make_shared<ForYouLineBudget>() : nullptr;
  // Must be filled before any row is built, since all three branches read it. A row needs both the
  // data and the matching option to be tappable.
  for (const ForYouRow& row : rows) tappable_.append((row.track && options.opensTracks) || (row.mail && options.opensMail));
  const qreal detailSize = (options.large ? 17 : 14) - 1.5;
  if (options.fitted) {
    // A fitted card shows what fits and counts the rest: rows past the most that could ever fit are
    // only counted, never built.
    const int built = std::min(int(rows.size()), kFittedRowsBuilt);
    // With 130 rows, 100 are built and 30 are beyond; if 95 of the built ones are hidden, the line
    // reads "+125 more".
    const int beyond = int(rows.size()) - built;
    QList<QWidget*> views;
    for (int i = 0; i < built; ++i) views.append(new DigestRowView(rows[i], i, options, budget, tappable_.at(i), this));
    // Icon width plus its 12 px margin, 22 + 12 or 19 + 12, which lines the "more" text up with
    // the row titles.
    const int indent = options.large ? 34 : 31;
    fit_ = new ForYouFitRows(options.head, views, [detailSize, indent, beyond](int hidden) {
      auto* more =
          new PaletteText(QStringLiteral("+%1 more").arg(hidden + beyond), {dmSans(detailSize), role(&AppPalette::muted), 0, 1});
      more->setContentsMargins(indent, 0, 0, 0);
      return more;
    });
    if (budget)
      content_ = new ForYouFitBudget(budget, fit_, this);
    else
      content_ = fit_;
    // fit_ was created without a parent, so when it is the content itself this call gives it one.
    content_->setParent(this);
  } else if (rows.size() > kRowsBuiltAtOnce) {
    // A long list in the card's scrolling: only the rows near its viewport are widgets.
    auto* column = new VirtualColumn(this);
    column->setObjectName(QStringLiteral("foryou-digest-rows"));
    column->setSpacing(options.large ? 16 : 10);
    column->setEstimatedRowHeight(options.large ? 56 : 44);
    // Rows are created later, as they scroll into view, so the list and options are captured by
    // value. Capturing this is fine because the column is its child and is destroyed with it.
    column->setRows([this, rows, options](int i, QWidget*) -> QWidget* {
      return new DigestRowView(rows.at(i), i, options, nullptr, tappable_.value(i), this);
    });
    column->setCount(int(rows.size()));
    content_ = column;
  } else {
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (int i = 0; i < int(rows.size()); ++i) {
      column->addWidget(new DigestRowView(rows[i], i, options, budget, tappable_.at(i), this));
      // The gap follows the last row too, so the plain column ends with 16 or 10 px of space.
      column->addSpacing(options.large ? 16 : 10);
    }
  }
}

// An index out of range, negative included, answers false.
bool ForYouDigestRows::rowTappable(int index) const { return tappable_.value(index, false); }

int ForYouDigestRows::heightForWidth(int width) const { return fitHeightOf(content_, width); }

// The height depends on the width, so the hint is worked out for a nominal 320 px; layouts get the
// real height from heightForWidth.
QSize ForYouDigestRows::sizeHint() const { return {320, heightForWidth(320)}; }

void ForYouDigestRows::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // This widget has no layout of its own, so without this line the content would keep its old
  // size.
  content_->setGeometry(rect());
}

}  // namespace vemba
#include "moc_foryou_digest_rows.cpp"
