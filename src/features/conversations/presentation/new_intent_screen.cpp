/*
 * Shows a form for one sentence and starts a chat from it. Typed text, a suggestion chip or a new
 * route outcome all end up in the field, whose change signal resizes it and calls `sync`.
 * `starting_` is the one flag behind the form's locked state, and `sync` applies it to the field,
 * chips and button. Continue or Ctrl+Enter runs `continueNow`, which sets the flag, awaits the
 * notifier, then opens the intent or unlocks the form with a message. The helper widgets above the
 * screen wrap the chips and paint the field and its card.
 */
#include "features/conversations/presentation/new_intent_screen.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "core/design/app_palette.h"
#include "core/design/text_style.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/router.h"
#include "core/widgets/run_for.h"
#include "core/widgets/chip_pill.h"
#include "core/widgets/go_back.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/page_header.h"
#include "core/widgets/screen_header.h"
#include "core/widgets/shadow_halo.h"
#include "core/widgets/styled_text.h"
#include "core/widgets/target_glyph.h"
#include "core/widgets/vemba_toast.h"
#include "core/widgets/widget_paint.h"

namespace vemba {

namespace {

constexpr int kFieldMinLines = 3;
constexpr int kFieldMaxLines = 6;

// Lays its children out in runs, wrapping to the width, `gap` apart both ways.
class WrapRow : public QWidget {
public:
  WrapRow(int gap, QWidget* parent) : QWidget(parent), gap_(gap) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag a parent layout would use `sizeHint`, measured for a width of 320, and not
    // ask for the height at the real width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  void add(QWidget* child) {
    child->setParent(this);
    items_.append(child);
    // Another child can add a run, so the parent layout has to ask for the height again.
    updateGeometry();
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return arrange(width, false); }
  QSize sizeHint() const override { return QSize(320, heightForWidth(320)); }

protected:
  void resizeEvent(QResizeEvent*) override { arrange(width(), true); }

private:
  // Measures and places with the same walk, so the height reported to the layout matches what
  // `resizeEvent` lays out. With a gap of 8 and a width of 320, items 150, 140 and 100 wide and 34
  // high go as follows: the first two share a run and leave x at 306, the third would end at 406
  // and wraps to y = 42, and the result is 76.
  int arrange(int width, bool place) const {
    int x = 0, y = 0, run = 0;
    for (QWidget* item : items_) {
      const QSize s = item->sizeHint().boundedTo(QSize(width, QWIDGETSIZE_MAX));
      // The test on `x` keeps the first item of a run in place, so an item as wide as the row does
      // not leave an empty run above it.
      if (x > 0 && x + s.width() > width) {
        x = 0;
        y += run + gap_;
        run = 0;
      }
      if (place) item->setGeometry(x, y, s.width(), s.height());
      x += s.width() + gap_;
      run = std::max(run, s.height());
    }
    return y + run;
  }

  int gap_;
  QList<QWidget*> items_;
};

// The rounded card around the field.
class FieldBox : public QWidget {
public:
  explicit FieldBox(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TranslucentBackground); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& p = AppPalette::of(this);
    painter.setPen(QPen(p.hairline, 1));
    painter.setBrush(p.card);
    // Half a pixel in on each side keeps the 1 px border inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 28, 28);
  }
};

// A frameless multi-line field whose colours follow the palette.
class IntentField : public QPlainTextEdit {
public:
  explicit IntentField(QWidget* parent) : QPlainTextEdit(parent) {
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; padding: 0; }"));
    setFont(TextStyle{15, 400, 0, 1.45, {}}.font());
    // Tab moves on to the next control instead of typing a tab character.
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    document()->setDocumentMargin(0);
  }

protected:
  void paintEvent(QPaintEvent* event) override {
    // The palette is read at each paint, so a change of theme shows the next time the field is
    // drawn.
    const AppPalette& p = AppPalette::of(this);
    QPalette colors = palette();
    colors.setColor(QPalette::Text, p.ink);
    colors.setColor(QPalette::PlaceholderText, p.muted);
    colors.setColor(QPalette::Base, Qt::transparent);
    QColor selection = p.peach;
    selection.setAlphaF(0.6);
    colors.setColor(QPalette::Highlight, selection);
    colors.setColor(QPalette::HighlightedText, p.ink);
    // Setting a palette asks for another paint; without the comparison each paint would cause the
    // next one.
    if (colors != palette()) setPalette(colors);
    QPlainTextEdit::paintEvent(event);
  }
};

}  // namespace

const QStringList& NewIntentScreen::suggestions() {
  static const QStringList list = {
      QStringLiteral("Plan our Japan trip"),
      QStringLiteral("Coordinate our daughter's music classes"),
      QStringLiteral("Get fit"),
      QStringLiteral("Plan Dad's 75th birthday"),
      QStringLiteral("Manage our home"),
      QStringLiteral("Launch our new product"),
      QStringLiteral("Organize our family holiday"),
      QStringLiteral("Find and move into a new house"),
  };
  return list;
}

// The watcher's callback uses no value. Watching alone keeps the auto-disposed new-chat entry
// alive between the form opening and the start.
NewIntentScreen::NewIntentScreen(Container& container, Router* router, QString outcome, QWidget* parent)
    : QWidget(parent), router_(router), watcher_(this, [this] { watcher_.watch(newChatProvider); }, &container) {
  setObjectName(QStringLiteral("new-intent-screen"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  outer->addWidget(scroll);

  auto* page = new QWidget(scroll);
  page->setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(screenListPadding(this));
  column->setSpacing(0);

  PageHeaderOptions options;
  options.onBack = [this] { goBack(this, QStringLiteral("/intents")); };
  column->addWidget(new PageHeader(PageHeaderVariant::back, QStringLiteral("New intent"), options, page));
  column->addSpacing(22);
  column->addWidget(new StyledText(QStringLiteral("What do you want to make happen?"), displayStyle(QColor(), 25),
                                   &AppPalette::ink, page));
  column->addSpacing(20);

  auto* box = new FieldBox(page);
  auto* boxLayout = new QVBoxLayout(box);
  boxLayout->setContentsMargins(20, 16, 20, 16);
  field_ = new IntentField(box);
  field_->setObjectName(QStringLiteral("new-intent-field"));
  field_->setAccessibleName(QStringLiteral("What do you want to make happen?"));
  field_->setPlaceholderText(QStringLiteral("Plan our Japan trip"));
  // Filled before `textChanged` is connected: the handler calls `sync`, which uses `continue_`,
  // and that button is not created until further down.
  field_->setPlainText(outcome);
  field_->installEventFilter(this);
  boxLayout->addWidget(field_);
  box->setMinimumHeight(100);
  column->addWidget(box);
  ShadowHalo::attach(box, 28, &AppPalette::cardShadow);
  const int line = field_->fontMetrics().lineSpacing();
  auto fitField = [this, line] {
    // Between 3 and 6 lines are shown: 1 line of text still gives 3, 5 give 5, and 9 give 6 with a
    // scroll bar. At a line spacing of 20, 5 lines make the field 104 high.
    const int lines = std::clamp(field_->document()->lineCount(), kFieldMinLines, kFieldMaxLines);
    field_->setFixedHeight(lines * line + 4);
  };
  fitField();
  connect(field_, &QPlainTextEdit::textChanged, this, [this, fitField] {
    fitField();
    sync();
  });

  column->addSpacing(16);
  auto* chips = new WrapRow(8, page);
  for (const QString& suggestion : suggestions()) {
    auto* chip = new ChipPill(
        suggestion, false, [this, suggestion] { fillWith(suggestion); }, nullptr, 13);
    chip->setObjectName(QStringLiteral("new-intent-suggestion"));
    chips->add(chip);
    chips_.append(chip);
  }
  column->addWidget(chips);
  column->addSpacing(28);

  PillOptions pill;
  pill.leading = new TargetGlyph(17, role(&AppPalette::onPrimary));
  pill.expand = false;
  pill.height = 48;
  pill.fontSize = 15;
  pill.padding = QMargins(22, 0, 22, 0);
  continue_ = new InkPill(
      QStringLiteral("Continue"), [this] { continueNow(); }, pill, page);
  continue_->setObjectName(QStringLiteral("new-intent-continue"));
  column->addWidget(continue_, 0, Qt::AlignLeft);
  column->addStretch(1);
  scroll->setWidget(page);
  // The first call comes once the field, chips and button all exist; it disables Continue when no
  // outcome was passed in.
  sync();
  watcher_.rebuildNow();
  field_->moveCursor(QTextCursor::End);
  // The field takes the focus once the router has shown the screen.
  QTimer::singleShot(0, field_, [field = field_] { field->setFocus(); });
}

bool NewIntentScreen::eventFilter(QObject* watched, QEvent* event) {
  // Enter breaks the line, as in any multi-line field; Ctrl+Enter continues.
  if (watched == field_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // `Key_Return` is the main key and `Key_Enter` the one on the keypad. Returning true keeps the
    // key press from reaching the field as well.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ControlModifier)) {
      continueNow();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void NewIntentScreen::locationChanged(const RouteState& state) {
  const std::optional<QString> outcome = state.query(QStringLiteral("outcome"));
  // A location without an outcome, or with an empty one, leaves what the user has typed.
  if (outcome && !outcome->isEmpty()) fillWith(*outcome);
}

void NewIntentScreen::fillWith(const QString& text) {
  // The text being sent must not change under a start in progress, whether by a chip or by a new
  // location.
  if (starting_) return;
  // This fires `textChanged`, so the field's height and the Continue button follow without further
  // calls.
  field_->setPlainText(text);
  field_->moveCursor(QTextCursor::End);
  field_->setFocus();
}

// Derives every control from `starting_` and the field's text, so it has to run after a change to
// either.
void NewIntentScreen::sync() {
  field_->setReadOnly(starting_);
  field_->setEnabled(!starting_);
  for (ChipPill* chip : chips_) chip->setEnabled(!starting_);
  continue_->setText(starting_ ? QStringLiteral("Starting…") : QStringLiteral("Continue"));
  continue_->setEnabled(!starting_ && !field_->toPlainText().trimmed().isEmpty());
  // "Starting…" and "Continue" differ in width, so the layout must measure the button again.
  continue_->updateGeometry();
}

void NewIntentScreen::continueNow() {
  const QString text = field_->toPlainText().trimmed();
  if (text.isEmpty() || starting_) return;
  // Set before the start is requested, so a second click or Ctrl+Enter returns at the check above.
  starting_ = true;
  sync();
  auto notifier = watcher_.read(newChatProvider.notifier());
  runFor(
      this, notifier->start(text),
      [this](std::optional<QString> id) {
        if (id) {
          // `starting_` stays true here, which keeps the form locked while the router moves to the
          // intent.
          if (router_) router_->go(AppRoutes::intent(*id));
          return;
        }
        starting_ = false;
        // Has to come before `setFocus`, since a disabled field cannot take the focus. The text is
        // still there for another try.
        sync();
        field_->setFocus();
        showMessage(this, QStringLiteral("Couldn't start that. Try again."));
      },
      [this](std::exception_ptr) {
        starting_ = false;
        sync();
        showMessage(this, QStringLiteral("Couldn't start that. Try again."));
      });
}

}  // namespace vemba
#include "moc_new_intent_screen.cpp"
