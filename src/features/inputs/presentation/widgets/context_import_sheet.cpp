/*
 * Draws the import of facts from another assistant as a sheet with four steps: pick, paste, review
 * and done. User actions go to the notifier, and the watcher answers a change of its state by
 * calling rebuild(). That creates a new step widget only when the key from structureOf() changes;
 * typed text, counts and ticks are written into the existing widgets by refreshLines(), so a field
 * keeps its cursor. Review facts become rows on demand, and each row replaces its own tile when
 * its choice changes. The first time the sheet is shown it also hands off to the assistant it was
 * opened for.
 */
#include "features/inputs/presentation/widgets/context_import_sheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "core/async/fire_and_log.h"
#include "core/design/icons.h"
#include "core/design/text_style.h"
#include "core/ui/accessibility.h"
#include "core/ui/modal_route.h"
#include "core/ui/virtual_column.h"
#include "core/widgets/chip_pill.h"
#include "core/widgets/color_role.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/icon_glyph.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/outline_pill.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/theme_colors.h"
#include "core/widgets/run_for.h"
#include "core/widgets/vemba_loader.h"
#include "core/widgets/widget_paint.h"

namespace vemba {

namespace {

const QString kTitlePick = QStringLiteral("Where should Vemba learn from?");
const QString kTitle = QStringLiteral("Bring your context");

PaletteText* caption(const QString& t, qreal size, QWidget* parent, int weight = 400, ColorRole color = role(&AppPalette::ink),
                  Qt::Alignment align = Qt::AlignLeft) {
  return new PaletteText(t, {dmSans(size, weight), std::move(color), 1.35, 0, align}, parent);
}

// Returns the widget with its own type, so that creating, naming and adding it can be one
// expression. An empty accessible name leaves the widget's present one alone.
template <class W>
W* named(W* widget, const QString& id, const QString& accessible = {}) {
  widget->setObjectName(id);
  if (!accessible.isEmpty()) widget->setAccessibleName(accessible);
  return widget;
}

// Callers pass an empty action while the state is busy; the pill is made anew with a real one when
// the step is built again.
PillButton* smallPill(const QString& label, const QString& icon, std::function<void()> action, QWidget* parent) {
  PillOptions o;
  o.icon = icon;
  o.height = 38;
  o.fontSize = 13.5;
  o.expand = false;
  o.padding = QMargins(14, 0, 14, 0);
  return new OutlinePill(label, std::move(action), o, parent);
}

// Adding the items to the layout reparents them to the row, so callers may create them with the
// step as parent. The closing stretch takes the spare width and keeps the items together at the
// left.
QWidget* row(QWidget* parent, std::initializer_list<QWidget*> items, int spacing = 8) {
  auto* host = new QWidget(parent);
  auto* r = new QHBoxLayout(host);
  r->setContentsMargins(0, 0, 0, 0);
  r->setSpacing(spacing);
  for (QWidget* w : items) r->addWidget(w);
  r->addStretch(1);
  return host;
}

// Joins who made the claim, how firmly, and the date if there is one. An inferred item dated "May
// 2023" from an assistant named "A" reads "Inferred by A · May 2023"; without a date the line ends
// after the name.
QString certaintyLine(const ReviewItem& item, const QString& name) {
  QString line;
  switch (item.certainty) {
    case ImportCertainty::confirmed: line = QStringLiteral("Confirmed by ") + name; break;
    case ImportCertainty::inferred: line = QStringLiteral("Inferred by ") + name; break;
    case ImportCertainty::uncertain: line = QStringLiteral("Unsure, says ") + name; break;
  }
  if (item.date) line += QStringLiteral(" · ") + *item.date;
  return line;
}

// The two texts are not alike: `one` is the whole phrase, while `many` follows the number and must
// begin with a space. With "1 thing" and " things", 1 gives "1 thing" and 3 gives "3 things".
QString plural(int n, const QString& one, const QString& many) {
  return n == 1 ? one : QString::number(n) + many;
}

}  // namespace

namespace {

}  // namespace

// A plain text button with an optional glyph.
class QuietButton : public QAbstractButton {
public:
  // An empty action disables the button, and nothing here enables it again. The steps rely on
  // this: they are built anew when the busy flag or the number of parts changes.
  QuietButton(const QString& label, const QString& glyph, std::function<void()> action, QWidget* parent)
      : QAbstractButton(parent), glyph_(glyph) {
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setEnabled(static_cast<bool>(action));
    connect(this, &QAbstractButton::clicked, this, [action] {
      if (action) action();
    });
  }
  // Must agree with paintEvent(): 6 pixels on each side of the content, plus 21 for a glyph, which
  // is 17 wide with a gap of 4. A label 100 wide with a glyph asks for 133.
  QSize sizeHint() const override {
    const QFontMetrics m(dmSans(13.5));
    return QSize(m.horizontalAdvance(text()) + (glyph_.isEmpty() ? 0 : 21) + 12, 34);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& p = AppPalette::of(this);
    const QColor color = isEnabled() ? p.ink : p.muted;
    qreal x = 6;
    if (!glyph_.isEmpty()) {
      drawIcon(painter, QRectF(x, (height() - 17) / 2.0, 17, 17), glyph_, color);
      x += 21;
    }
    painter.setFont(dmSans(13.5));
    painter.setPen(color);
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    // The hover underline starts where the text starts, after any glyph, and stops 6 pixels before
    // the right edge to match the margin.
    if (underMouse() && isEnabled()) painter.fillRect(QRectF(x, height() - 7, width() - x - 6, 1), color);
  }

private:
  QString glyph_;
};

// One pasted part: its label over a rounded field that keeps its own cursor while the user types.
class ResponseField : public QWidget {
public:
  // `onChange` receives the full text after each edit by the user, but not the text set here or by
  // follow().
  ResponseField(const QString& label, const QString& value, std::function<void(QString)> onChange, QWidget* parent)
      : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(caption(label, 12, this, 500, role(&AppPalette::muted)));
    edit_ = new QPlainTextEdit(this);
    edit_->setPlaceholderText(QStringLiteral("Paste what your other AI knows about you…"));
    edit_->setAccessibleName(label);
    edit_->setFont(dmSans(14));
    // Tab moves on to the next control instead of typing a tab character, so the field does not
    // trap the keyboard.
    edit_->setTabChangesFocus(true);
    edit_->setFrameShape(QFrame::NoFrame);
    // Set before textChanged is connected, so the initial text is not reported back as an edit.
    edit_->setPlainText(value);
    const int line = QFontMetrics(edit_->font()).lineSpacing();
    // The field grows between six and ten lines of text, with 20 pixels added for padding. At a
    // line spacing of 18 that is 128 to 200 pixels; longer text scrolls inside.
    edit_->setMinimumHeight(line * 6 + 20);
    edit_->setMaximumHeight(line * 10 + 20);
    // The editor and its viewport are made see-through so that the rounded box drawn by this
    // widget's paintEvent() shows behind the text.
    edit_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; padding: 8px; }"));
    edit_->viewport()->setAutoFillBackground(false);
    followPalette(edit_, {{QPalette::Text, role(&AppPalette::ink)}});
    connect(edit_, &QPlainTextEdit::textChanged, this, [this, onChange] {
      if (!syncing_ && onChange) onChange(edit_->toPlainText());
    });
    column->addWidget(edit_);
  }
  QPlainTextEdit* editor() const { return edit_; }
  // Paints only behind the editor's own rectangle, which leaves the label above it on the sheet's
  // background.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppPalette::of(this).secondary);
    painter.drawRoundedRect(QRectF(edit_->geometry()), 16, 16);
  }
  // Takes the state's text only when it differs (a paste, a clear, a restored draft).
  void follow(const QString& value) {
    // What the user types goes to the state and comes back here. Setting equal text again would
    // move the cursor to the start and drop the undo history at every key.
    if (edit_->toPlainText() == value) return;
    // setPlainText() emits textChanged before it returns. The flag keeps that signal from being
    // sent to the notifier as if the user had typed.
    syncing_ = true;
    edit_->setPlainText(value);
    syncing_ = false;
  }

private:
  QPlainTextEdit* edit_;
  bool syncing_ = false;
};

// One proposed fact, with its tick, its text and the approvals it needs.
class ReviewFactTile : public QWidget {
public:
  // Shows one choice as it stood at construction. Apart from the border, later changes to ticks or
  // the conflict answer are shown by a new tile from ReviewRow. `flow` is not owned and must
  // outlive the tile.
  ReviewFactTile(const ReviewItem& item, const ReviewChoice& choice, const QString& assistant, ContextImportNotifier* flow,
                 QWidget* parent)
      : QWidget(parent), item_(item) {
    setObjectName(QStringLiteral("import-fact-") + item.id);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(6);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    auto* tick = named(new QCheckBox(this), QStringLiteral("import-tick-") + item.id, QStringLiteral("Save this fact"));
    // Checked before the signal is connected, so that building a tile does not itself call
    // select().
    tick->setChecked(choice.selected);
    const QString id = item.id;
    connect(tick, &QCheckBox::toggled, this, [flow, id](bool on) { flow->select(id, on); });
    top->addWidget(tick, 0, Qt::AlignTop);
    auto* edit = new QPlainTextEdit(this);
    edit->setObjectName(QStringLiteral("import-fact-text-") + item.id);
    edit->setAccessibleName(QStringLiteral("The fact"));
    edit->setPlaceholderText(QStringLiteral("The fact"));
    edit->setPlainText(choice.text);
    edit->setFont(dmSans(14));
    edit->setTabChangesFocus(true);
    edit->setFrameShape(QFrame::NoFrame);
    const int line = QFontMetrics(edit->font()).lineSpacing();
    edit->setFixedHeight(line * 2 + 12);
    followPalette(edit, {{QPalette::Base, role(&AppPalette::card)}, {QPalette::Text, role(&AppPalette::ink)}});
    // Each edit goes straight to the notifier. The tile is not replaced for it, because ReviewRow
    // leaves the text out of its comparison.
    connect(edit, &QPlainTextEdit::textChanged, this, [flow, id, edit] { flow->edit(id, edit->toPlainText()); });
    top->addWidget(edit, 1);
    column->addLayout(top);
    auto* below = new QVBoxLayout;
    below->setContentsMargins(28, 0, 0, 0);
    below->setSpacing(6);
    below->addWidget(caption(certaintyLine(item, assistant), 12, this, 400, role(&AppPalette::muted)));
    if (item.duplicateOf)
      below->addWidget(caption(QStringLiteral("Already known: this adds nothing new."), 12, this, 400, role(&AppPalette::muted)));
    // A conflict shows the known fact and one chip for each possible answer, with the present
    // answer marked. A tap only tells the notifier; the marks move when the row builds its next
    // tile.
    if (item.conflictsWith) {
      below->addWidget(caption(QStringLiteral("Vemba currently knows: ") + item.conflictsWith->text, 12, this));
      auto* chips = new QWidget(this);
      auto* flowRow = new FlowLayout(chips, 6, 6);
      for (ConflictChoice c : kConflictChoices) {
        auto* chip = new ChipPill(label(c), choice.conflict == c, [flow, id, c] { flow->resolve(id, c); }, nullptr, 13, chips);
        named(chip, QStringLiteral("import-conflict-") + item.id + u'-' + wireName(c), label(c));
        flowRow->addWidget(chip);
      }
      below->addWidget(chips);
    }
    // Called only inside this constructor, so holding the `below` layout by pointer is enough. The
    // action is copied into the connection and lives as long as that does.
    auto approval = [this, below](const QString& labelText, bool value, const QString& key, std::function<void(bool)> act) {
      // A wrapping label beside the box: the line must fit the sheet at any width.
      auto* line = new QWidget(this);
      auto* lineRow = new QHBoxLayout(line);
      lineRow->setContentsMargins(0, 0, 0, 0);
      lineRow->setSpacing(8);
      auto* box = named(new QCheckBox(line), key, labelText);
      box->setChecked(value);
      connect(box, &QCheckBox::toggled, this, [act](bool on) { act(on); });
      lineRow->addWidget(box, 0, Qt::AlignTop);
      lineRow->addWidget(new PaletteText(labelText, {dmSans(12.5), role(&AppPalette::ink), 1.3, 0}, line), 1);
      below->addWidget(line);
    };
    // The two approvals are independent of each other. A sensitive fact that was only inferred
    // shows both boxes, and a confirmed fact that is not sensitive shows neither.
    if (item.sensitive)
      approval(QStringLiteral("I explicitly approve remembering this sensitive detail."), choice.approvedSensitive,
               QStringLiteral("import-sensitive-") + item.id, [flow, id](bool on) { flow->approveSensitive(id, on); });
    if (item.certainty != ImportCertainty::confirmed)
      approval(QStringLiteral("I've checked this and confirm it is correct."), choice.confirmed,
               QStringLiteral("import-confirm-") + item.id, [flow, id](bool on) { flow->confirm(id, on); });
    column->addLayout(below);
    // Decides the border: ink for a fact that will be saved as things stand, hairline for one that
    // will not.
    keep_ = willKeep(item, choice);
  }
  // Lets the row update the border without replacing the tile, and so without taking the cursor
  // from a text being edited. An unchanged value costs no repaint.
  void setKeep(bool keep) {
    if (keep == keep_) return;
    keep_ = keep;
    update();
  }
  const ReviewItem& item() const { return item_; }
  bool keeps() const { return keep_; }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const AppPalette& p = AppPalette::of(this);
    paintOutlinedBox(painter, QRectF(rect()), 16, p.card, keep_ ? p.ink : p.hairline);
  }

private:
  ReviewItem item_;
  bool keep_ = false;
};

// A row of the review: a category's heading, or one fact's tile, built again when the choices it
// shows change (not for its text, which the tile's own field holds while the user types).
class ReviewRow : public QWidget {
public:
  // Serves both kinds of row: a heading fills `heading` and `count`, a fact fills `item` and
  // `choice`. The sign of `choice` tells them apart.
  struct Entry {
    QString heading;
    int count = 0;
    ReviewItem item;
    qsizetype choice = -1;  // where its choice stands in the review's choices; -1 for a heading
  };

  // The choices are read during construction and not kept, so later ones have to come through
  // follow(). A heading is complete at once and never gets a tile.
  ReviewRow(Entry entry, const ReviewChoices& choices, QString assistant, ContextImportNotifier* flow, QWidget* parent)
      : QWidget(parent), entry_(std::move(entry)), assistant_(std::move(assistant)), flow_(flow) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    if (entry_.choice < 0) {
      auto* heading = new QWidget(this);
      auto* headingRow = new QHBoxLayout(heading);
      headingRow->setContentsMargins(0, 6, 0, 0);
      headingRow->addWidget(caption(entry_.heading, 14, heading, 500), 1);
      headingRow->addWidget(caption(QString::number(entry_.count), 13, heading, 400, role(&AppPalette::muted)));
      column_->addWidget(heading);
      return;
    }
    follow(choices);
  }

  // Brings the row up to date in one of three ways: a heading, or a fact whose choice is not
  // found, stays as it is; a choice with the same ticks and conflict answer only updates the
  // border; any other change replaces the tile.
  void follow(const ReviewChoices& choices) {
    if (entry_.choice < 0) return;
    const ReviewChoice* choice = choiceFor(choices, entry_.item.id, entry_.choice);
    if (!choice) return;
    // `shown_` is empty until the first tile exists, so the first call always builds one. The text
    // is not compared, since a difference there would replace the field under the user's cursor.
    const bool sameShown = shown_ && shown_->selected == choice->selected &&
                           shown_->approvedSensitive == choice->approvedSensitive &&
                           shown_->confirmed == choice->confirmed && shown_->conflict == choice->conflict;
    if (sameShown) {
      tile_->setKeep(willKeep(entry_.item, *choice));
      return;
    }
    // Has to be asked before the old tile is hidden, because hiding it takes the focus away from
    // its children.
    const bool hadFocus = tile_ && tile_->isAncestorOf(QApplication::focusWidget());
    shown_ = *choice;
    if (tile_) {
      tile_->hide();
      tile_->setParent(nullptr);  // gone from the sheet at once, deleted once the event loop is back
      tile_->deleteLater();
    }
    tile_ = new ReviewFactTile(entry_.item, *choice, assistant_, flow_, this);
    column_->addWidget(tile_);
    // Gives the focus to the new tile, so that a keyboard user who changed a tick stays at this
    // fact.
    if (hadFocus) tile_->setFocus();
  }

private:
  Entry entry_;
  QString assistant_;
  // Not owned; it is handed on to each tile this row builds.
  ContextImportNotifier* flow_;
  QVBoxLayout* column_;
  ReviewFactTile* tile_ = nullptr;
  // The choice the present tile was built from. Its text may lag behind the state, since edits to
  // the text alone do not renew it.
  std::optional<ReviewChoice> shown_;
};

// --- logo ---

AssistantLogo::AssistantLogo(const ImportAssistant& assistant, int size, QWidget* parent) : QWidget(parent) {
  setFixedSize(size, size);
  // A logo counts only when its file is in the application's resources. Otherwise asset_ stays
  // unset and paintEvent() draws a general glyph.
  if (assistant.logoAsset && QFile::exists(QStringLiteral(":/") + *assistant.logoAsset)) asset_ = assistant.logoAsset;
}

// Every measure follows from the width. At a size of 40 the corner radius is 10, a logo gets the
// inner 28 by 28 pixels, and the glyph used without a logo is 18 wide.
void AssistantLogo::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const AppPalette& p = AppPalette::of(this);
  const qreal s = width();
  painter.setPen(Qt::NoPen);
  // A logo lies on white in every theme, while the glyph takes the theme's secondary colour behind
  // it.
  painter.setBrush(asset_ ? QColor(Qt::white) : p.secondary);
  painter.drawRoundedRect(QRectF(rect()), s / 4, s / 4);
  const QRectF inner = QRectF(rect()).adjusted(s * 0.15, s * 0.15, -s * 0.15, -s * 0.15);
  if (asset_) {
    const QImage image(QStringLiteral(":/") + *asset_);
    // Scales the picture to fit the inner square without distortion, then centres it. A picture of
    // 200 by 100 in a square of 28 becomes 28 by 14.
    const QSizeF fit = QSizeF(image.size()).scaled(inner.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRectF(inner.center() - QPointF(fit.width() / 2, fit.height() / 2), fit), image);
    return;
  }
  const qreal g = s * 0.45;
  drawIcon(painter, QRectF(rect().center() - QPointF(g / 2, g / 2), QSizeF(g, g)), QStringLiteral("smart_toy"), p.ink);
}

// --- card ---

AssistantCard::AssistantCard(const ImportAssistant& assistant, Look look, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), look_(look) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setProperty("focusRingRadius", look.radius);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(6, 12, 6, 10);
  column->setSpacing(8);
  auto* mark = new AssistantLogo(assistant, look.logo, this);
  // The logo and the name cover much of the button. Letting mouse events pass through them makes a
  // press there reach the card itself.
  mark->setAttribute(Qt::WA_TransparentForMouseEvents);
  column->addWidget(mark, 0, Qt::AlignHCenter);
  auto* name = new PaletteText(assistant.name, {dmSans(look.nameSize), role(&AppPalette::ink), 0, 1, Qt::AlignHCenter}, this);
  name->setAttribute(Qt::WA_TransparentForMouseEvents);
  column->addWidget(name);
  connect(this, &QAbstractButton::clicked, this, [action] {
    if (action) action();
  });
}

QSize AssistantCard::sizeHint() const {
  const QSize natural = layout()->sizeHint();
  return look_.aspect ? QSize(natural.width(), std::max(natural.height(), int(natural.width() / *look_.aspect))) : natural;
}

void AssistantCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const AppPalette& p = AppPalette::of(this);
  paintOutlinedBox(painter, QRectF(rect()), look_.radius, underMouse() ? p.sunken : p.card, p.hairline);
}

// --- sheet ---

ContextImportSheet::ContextImportSheet(Container& container, ImportAssistant assistant, QWidget* parent)
    : QWidget(parent), watcher_(this, [this] { rebuild(); }, &container), container_(&container), assistant_(std::move(assistant)) {
  setObjectName(QStringLiteral("context-import-sheet"));
  // Only the lines shared by the steps are created here. The step itself is put in by buildStep(),
  // directly above the error line.
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  // Only the font is taken from the display style, so its colour can be left blank; the text
  // colour comes from the palette role.
  title_ = named(new PaletteText(QString(), {displayStyle(QColor(), 24).font(), role(&AppPalette::ink), 1.25, 0}, this),
                 QStringLiteral("context-import-title"));
  subtitle_ = caption(QString(), 14, this, 400, role(&AppPalette::muted));
  note_ = caption(QStringLiteral("Saved on this device only. Nothing is remembered until you approve it."), 12, this, 400,
               role(&AppPalette::muted));
  error_ = named(caption(QString(), 13, this, 400, role(&AppPalette::danger)), QStringLiteral("context-import-error"));
  column_->addWidget(title_);
  column_->addWidget(verticalGap(6, this));
  column_->addWidget(subtitle_);
  column_->addWidget(verticalGap(4, this));
  column_->addWidget(note_);
  column_->addWidget(verticalGap(18, this));
  column_->addWidget(error_);
  // A shorter step after a taller one leaves room below, not between the lines.
  column_->addStretch(1);
  // The prompt starts loading as the sheet opens.
  watcher_.watch(importPromptProvider);
  // Comes last because rebuild() writes to the title, subtitle, note and error line. No step
  // exists yet, so this first run always builds one.
  watcher_.rebuildNow();
}

ContextImportSheet::~ContextImportSheet() = default;

// Looks the notifier up at each call instead of storing it, and reads it without watching, so
// using it in a handler adds no dependency.
ContextImportNotifier& ContextImportSheet::flow() { return *watcher_.read(contextImportProvider.notifier()); }

// A widget can be shown more than once, so handedOff_ limits the automatic hand-off to the first
// time. The zero timer puts it off until the event loop runs again; a sheet closed or hidden by
// then does not hand off.
void ContextImportSheet::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (handedOff_) return;
  handedOff_ = true;
  QPointer<ContextImportSheet> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self && self->isVisible()) fireAndLog(handOffTo(self, *self->container_, self->assistant_), QStringLiteral("import hand-off"));
  });
}

// Names everything that needs a new step widget; two states with the same key share one. Parts
// count by number and not by text, so typing keeps the fields, while going from one part to two
// builds the step again. The review's facts are represented by the address and size of their list,
// which copies of a QList share, so the facts themselves need not be compared.
QString ContextImportSheet::structureOf(const ContextImportState& s) const {
  QStringList key{QString::number(int(s.stage)), QString::number(s.parts.size()), s.busy ? "busy" : "idle", s.status,
                  s.showPrompt ? "prompt" : "", s.assistant.id, QString::number(s.saved)};
  // A changed choice is shown by its own row (ReviewRow); the review's facts build the step.
  if (s.review)
    key << QString::number(quintptr(s.review->items.constData())) + u':' + QString::number(s.review->items.size()) +
               u':' + QString::number(s.review->excludedSecrets) + u':' + s.review->limitations;
  return key.join(u'|');
}

void ContextImportSheet::rebuild() {
  const ContextImportState s = watcher_.watch(contextImportProvider);
  // The opening question fits only while nothing has been pasted. With pasted text present, even
  // the pick step takes the general title.
  const bool firstTitle = s.stage == ImportStage::pick && !s.hasPaste();
  title_->setText(firstTitle ? kTitlePick : kTitle);
  subtitle_->setText(firstTitle ? QStringLiteral("Choose an AI assistant you've used before.")
                                : QStringLiteral("Help Vemba catch up, on your terms."));
  // The last step has a heading of its own, so the shared lines above it are hidden.
  const bool done = s.stage == ImportStage::done;
  title_->setVisible(!done);
  subtitle_->setVisible(!done);
  note_->setVisible(!done);
  error_->setText(s.error.value_or(QString()));
  error_->setVisible(s.error.has_value());
  const QString structure = structureOf(s);
  // The test for a missing step covers the first run. On later runs an equal key keeps the
  // widgets, and with them focus, cursor and scroll position.
  if (structure != structure_ || !step_) {
    structure_ = structure;
    buildStep(s);
  }
  refreshLines(s);
}

// Replaces the whole step. The pointers into the old one are cleared first, since its widgets are
// about to be deleted and the next step may not have the same ones; refreshLines() takes null to
// mean that this step lacks the widget.
void ContextImportSheet::buildStep(const ContextImportState& s) {
  fields_.clear();
  reviewRows_ = nullptr;
  draftNote_ = count_ = selected_ = nullptr;
  continue_ = save_ = nullptr;
  if (step_) {
    // Hidden at once so that two steps are never seen together, but deleted later, because the
    // click that led here may have come from a button inside it.
    step_->hide();
    step_->deleteLater();
  }
  switch (s.stage) {
    case ImportStage::pick: step_ = pickStep(this); break;
    case ImportStage::paste: step_ = pasteStep(s, this); break;
    case ImportStage::review: step_ = reviewStep(s, this); break;
    case ImportStage::done: step_ = doneStep(s, this); break;
  }
  // The position is looked up each time, since the old step may still be in the layout and shift
  // the indexes.
  column_->insertWidget(column_->indexOf(error_), step_);
}

// Writes the values that change within a step into its widgets. It runs after every rebuild(),
// also right after buildStep(), so the steps may leave these labels blank and these buttons
// enabled.
void ContextImportSheet::refreshLines(const ContextImportState& s) {
  // Bounded by both lists: fields_ is empty outside the paste step, whereas the parts stay in the
  // state.
  for (int i = 0; i < fields_.size() && i < s.parts.size(); ++i) fields_[i]->follow(s.parts[i]);
  if (draftNote_) draftNote_->setText(s.draftNote);
  if (count_) {
    // The length covers all parts together. Text of exactly the greatest length is still shown as
    // normal; one more turns the count to the danger colour.
    const int length = pastedLength(s.parts);
    count_->setText(groupThousands(length) + QStringLiteral(" / ") + groupThousands(kMaxImportLength));
    count_->setColor(length > kMaxImportLength ? role(&AppPalette::danger) : role(&AppPalette::muted));
  }
  if (continue_) continue_->setEnabled(!s.busy && canReadParts(s.parts));
  if (s.review) {
    // Counts the facts that would be saved under the present choices, which can be fewer than
    // those ticked when an approval is still open. Saving needs at least one.
    const int approved = int(approvedFacts(s.review->items, s.choices).size());
    if (selected_) selected_->setText(QString::number(approved) + QStringLiteral(" selected"));
    if (save_) save_->setEnabled(!s.busy && approved > 0);
    // Reaches only the rows that exist as widgets at this moment. A row created later reads the
    // current choices itself.
    if (reviewRows_)
      for (ReviewRow* row : reviewRows_->findChildren<ReviewRow*>(Qt::FindDirectChildrenOnly)) row->follow(s.choices);
  }
}

QWidget* ContextImportSheet::pickStep(QWidget* parent) {
  auto* step = new QWidget(parent);
  auto* column = new QVBoxLayout(step);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  auto* grid = new QGridLayout;
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(10);
  int i = 0;
  for (const ImportAssistant& a : importAssistants()) {
    auto* tile = named(new AssistantCard(a, {40, 12.5, 16, 0.82}, [this, a] {
                         fireAndLog(handOffTo(this, *container_, a), QStringLiteral("import hand-off"));
                       }, step),
                       QStringLiteral("import-assistant-") + a.id, a.name);
    // Fills the grid from left to right, four to a row: the sixth tile, with i = 5, lands in row
    // 1, column 1.
    grid->addWidget(tile, i / 4, i % 4);
    ++i;
  }
  // Equal stretch keeps the four columns the same width, whatever the length of the names and even
  // if the last row is not full.
  for (int c = 0; c < 4; ++c) grid->setColumnStretch(c, 1);
  column->addLayout(grid);
  auto* have = named(new QuietButton(QStringLiteral("I already have a response \u2192"), QString(),
                                     [this] { flow().alreadyHaveResponse(); }, step),
                     QStringLiteral("import-have-response"));
  column->addWidget(have, 0, Qt::AlignHCenter);
  return step;
}

// Builds the fields and buttons for one set of parts. While busy, the editing actions are passed
// as empty functions and the fields are disabled, so the text stays put while it is being read.
QWidget* ContextImportSheet::pasteStep(const ContextImportState& s, QWidget* parent) {
  auto* step = new QWidget(parent);
  auto* column = new QVBoxLayout(step);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  const bool busy = s.busy;
  // The prompt tools appear only along with a status line; without one the step begins at the
  // paste instructions.
  if (!s.status.isEmpty()) {
    column->addWidget(named(caption(s.status, 13, step), QStringLiteral("import-status")));
    auto* copy = named(smallPill(QStringLiteral("Copy Prompt"), QStringLiteral("content_copy"), [this] {
                         // Copying is asynchronous and may end after the sheet is closed, so the
                         // result is passed on only if the sheet still exists.
                         QPointer<ContextImportSheet> self(this);
                         runFor(this, copyImportPrompt(*container_), [self](bool copied) {
                           if (self) self->flow().promptCopied(copied);
                         });
                       }, step),
                       QStringLiteral("import-copy-prompt"), QStringLiteral("Copy Prompt"));
    QWidget* pills = nullptr;
    // Without a web address there is nothing to open, and the row holds the copy button alone.
    if (s.assistant.webUrl) {
      const ImportAssistant a = s.assistant;
      auto* open = named(smallPill(QStringLiteral("Open assistant"), QStringLiteral("open_in_new"), [this, a] {
                           fireAndLog(openAssistant(this, *container_, a), QStringLiteral("open assistant"));
                         }, step),
                         QStringLiteral("import-open-assistant"), QStringLiteral("Open assistant"));
      pills = row(step, {copy, open});
    } else {
      pills = row(step, {copy});
    }
    column->addWidget(pills);
    if (s.showPrompt) {
      const AsyncValue<QString> prompt = watcher_.read(importPromptProvider);
      // Retry is offered only when there is no prompt at all. A failure that still holds an
      // earlier prompt shows that prompt, and neither value nor error shows the loading text.
      if (prompt.hasError() && !prompt.hasValue()) {
        Container* box = container_;
        auto* retry = named(new QuietButton(QStringLiteral("Try again"), QString(), [box] { box->invalidate(importPromptProvider); }, step),
                            QStringLiteral("import-prompt-retry"));
        column->addWidget(row(step, {caption(QStringLiteral("The prompt couldn't be loaded. Check your connection."), 13, step, 400,
                                          role(&AppPalette::danger)),
                                     retry}));
      } else {
        auto* box = new QPlainTextEdit(step);
        box->setObjectName(QStringLiteral("import-prompt"));
        box->setAccessibleName(QStringLiteral("The prompt"));
        box->setReadOnly(true);
        box->setFont(dmSans(13));
        box->setMaximumHeight(160);
        box->setPlainText(prompt.hasValue() ? *prompt.value() : QStringLiteral("Loading the prompt…"));
        followPalette(box, {{QPalette::Base, role(&AppPalette::secondary)}, {QPalette::Text, role(&AppPalette::ink)}});
        column->addWidget(box);
      }
    }
  }
  column->addWidget(caption(QStringLiteral("Ready to bring your context back?"), 15, step, 500));
  column->addWidget(caption(s.assistant == otherAssistant()
                             ? QStringLiteral("Copy the response from your other AI and paste it into Vemba.")
                             : QStringLiteral("Copy the response from ") + s.assistant.name + QStringLiteral(" and paste it into Vemba."),
                         13, step, 400, role(&AppPalette::muted)));
  Container* box = container_;
  // The clipboard is read at the moment of the tap, not when the button is built.
  auto* paste = named(smallPill(QStringLiteral("Paste response"), QStringLiteral("content_paste"),
                                busy ? std::function<void()>() : [this, box] { flow().paste(clipboardText(*box)); }, step),
                      QStringLiteral("import-paste-response"), QStringLiteral("Paste response"));
  column->addWidget(row(step, {paste}));
  for (int i = 0; i < s.parts.size(); ++i) {
    // A single part is just "Response"; from two on they are numbered from 1, while the object
    // names below count from 0.
    const QString label = s.parts.size() == 1 ? QStringLiteral("Response") : QStringLiteral("Response · Part %1").arg(i + 1);
    // The index is captured by value and stays right for the life of the field, since a change in
    // the number of parts builds the step again.
    auto* field = new ResponseField(label, s.parts[i], [this, i](QString t) { flow().setPart(i, std::move(t)); }, step);
    field->setObjectName(QStringLiteral("import-part-%1").arg(i));
    field->editor()->setObjectName(QStringLiteral("import-part-%1-text").arg(i));
    field->setEnabled(!busy);
    fields_.append(field);
    column->addWidget(field);
  }
  // Turns a condition into an action or an empty function; QuietButton disables itself for the
  // latter. Adding a part is also closed once kMaxImportParts is reached.
  auto enabledIf = [](bool on, std::function<void()> f) { return on ? f : std::function<void()>(); };
  column->addWidget(row(step, {named(new QuietButton(QStringLiteral("Add another part"), QStringLiteral("add"),
                                                     enabledIf(!busy && s.parts.size() < kMaxImportParts, [this] { flow().addPart(); }), step),
                                     QStringLiteral("import-add-part")),
                               named(new QuietButton(QStringLiteral("Clear input"), QStringLiteral("delete_outline"),
                                                     enabledIf(!busy, [this] { flow().clearInput(); }), step),
                                     QStringLiteral("import-clear")),
                               named(new QuietButton(QStringLiteral("Change assistant"), QString(),
                                                     enabledIf(!busy, [this] { flow().changeAssistant(); }), step),
                                     QStringLiteral("import-change-assistant"))},
                        0));
  draftNote_ = caption(s.draftNote, 12, step, 400, role(&AppPalette::muted));
  draftNote_->setObjectName(QStringLiteral("import-draft-note"));
  count_ = named(caption(QString(), 12, step, 400, role(&AppPalette::muted), Qt::AlignRight), QStringLiteral("import-count"));
  auto* counts = new QWidget(step);
  auto* countsRow = new QHBoxLayout(counts);
  countsRow->setContentsMargins(0, 0, 0, 0);
  countsRow->addWidget(draftNote_, 1);
  countsRow->addWidget(count_);
  column->addWidget(counts);
  PillOptions main;
  main.fontSize = 15;
  if (busy) main.leading = new VembaLoader(16, std::nullopt, nullptr);
  // The label changes while reading but the accessible name stays "Continue". Whether it is
  // enabled is left to refreshLines(), which needs the parts as they are typed.
  continue_ = named(new InkPill(busy ? QStringLiteral("Reading your context…") : QStringLiteral("Continue"),
                                [this] { fireAndLog(flow().read(), QStringLiteral("import read")); }, main, step),
                    QStringLiteral("import-continue"), QStringLiteral("Continue"));
  column->addWidget(continue_);
  column->addWidget(row(step, {new IconGlyph(QStringLiteral("shield"), role(&AppPalette::muted), 14, step),
                               caption(QStringLiteral("Nothing is remembered until you review and save."), 12, step, 400,
                                    role(&AppPalette::muted))},
                        6));
  return step;
}

// Needs s.review to be set, as it is read without a test: a state in the review stage must carry a
// review.
QWidget* ContextImportSheet::reviewStep(const ContextImportState& s, QWidget* parent) {
  auto* step = new QWidget(parent);
  auto* column = new QVBoxLayout(step);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  const ImportReview& review = *s.review;
  column->addWidget(caption(QStringLiteral("Review your context"), 17, step, 500));
  column->addWidget(caption(QStringLiteral("Check each claim before Vemba remembers it."), 13, step, 400, role(&AppPalette::muted)));
  int known = 0;
  int conflicts = 0;
  for (const ReviewItem& item : review.items) {
    // The two counts are independent, so an item that is both a duplicate and in conflict would be
    // counted in each.
    known += item.duplicateOf ? 1 : 0;
    conflicts += item.conflictsWith ? 1 : 0;
  }
  auto* chips = new QWidget(step);
  auto* chipRow = new FlowLayout(chips, 6, 6);
  auto count = [chips, chipRow](const QString& label) {
    auto* chip = new ChipPill(label, false, {}, nullptr, 12, chips);
    // These chips only display numbers, so Tab passes over them.
    chip->setFocusPolicy(Qt::NoFocus);
    chipRow->addWidget(chip);
    return chip;
  };
  count(QString::number(review.items.size()) + QStringLiteral(" things found"));
  count(QString::number(known) + QStringLiteral(" already known"));
  count(QString::number(conflicts) + QStringLiteral(" to resolve"));
  // Left blank here; refreshLines() writes the number of approved facts and keeps it current as
  // ticks change.
  selected_ = caption(QString(), 12, chips, 500);
  selected_->setObjectName(QStringLiteral("import-selected"));
  chipRow->addWidget(selected_);
  column->addWidget(chips);
  column->addWidget(row(step, {named(smallPill(QStringLiteral("Select non-sensitive facts"), QString(),
                                               s.busy ? std::function<void()>() : [this] { flow().selectNonSensitive(); }, step),
                                     QStringLiteral("import-select-safe"), QStringLiteral("Select non-sensitive facts"))}));
  if (!review.limitations.isEmpty()) column->addWidget(caption(review.limitations, 13, step));
  if (review.excludedSecrets > 0)
    column->addWidget(caption(plural(review.excludedSecrets, QStringLiteral("1 item containing a login or payment secret excluded."),
                                  QStringLiteral(" items containing login or payment secrets excluded.")),
                           13, step, 400, role(&AppPalette::muted)));
  // Each category's heading, then its facts; only the rows near the viewport are widgets (a review
  // of thousands of facts scrolls as a few dozen).
  QHash<QString, qsizetype> choiceAt;
  // Maps each fact's id to the place of its choice, so that pairing facts with choices takes one
  // lookup each instead of a search through the whole list.
  choiceAt.reserve(qsizetype(s.choices.size()));
  for (std::size_t i = 0; i < s.choices.size(); ++i) choiceAt.insert(s.choices[i].first, qsizetype(i));
  QList<ReviewRow::Entry> entries;
  for (const auto& [category, items] : groupedByCategory(review.items)) {
    entries.append({label(category), int(items.size()), {}, -1});
    // A fact without a choice gets -1 from the lookup and no row, because its tile would have
    // nothing to show. A category with three facts and their choices gives four rows, the heading
    // first.
    for (const ReviewItem& item : items)
      if (const qsizetype at = choiceAt.value(item.id, -1); at >= 0) entries.append({{}, 0, item, at});
  }
  reviewRows_ = new VirtualColumn(step);
  reviewRows_->setObjectName(QStringLiteral("import-review-rows"));
  reviewRows_->setSpacing(10);
  reviewRows_->setEstimatedRowHeight(120);
  // A review of a few dozen facts is built whole: every tick and field can be reached by Tab at once.
  reviewRows_->setWholeUpTo(60);
  ContextImportNotifier* notifier = &flow();
  const QString assistant = s.assistant.name;
  // Called later as well, when scrolling brings up a row, so it holds its own copy of the entries.
  // The choices come from the notifier's current state and not from `s`, which would by then lack
  // the user's later ticks.
  reviewRows_->setRows([this, entries, notifier, assistant](int i, QWidget* parent) -> QWidget* {
    return new ReviewRow(entries.at(i), flow().state().choices, assistant, notifier, parent);
  });
  reviewRows_->setCount(int(entries.size()));
  column->addWidget(reviewRows_);
  PillOptions main;
  // While saving, the loader takes the place of the check mark. The busy flag is part of the
  // structure key, so the button is built again when saving starts or ends.
  main.icon = s.busy ? QString() : QStringLiteral("check");
  if (s.busy) main.leading = new VembaLoader(16, std::nullopt, nullptr);
  save_ = named(new InkPill(s.busy ? QStringLiteral("Saving…") : QStringLiteral("Save to What Vemba Knows"),
                            [this] { fireAndLog(flow().save(), QStringLiteral("import save")); }, main, step),
                QStringLiteral("import-save"), QStringLiteral("Save to What Vemba Knows"));
  column->addWidget(save_);
  // Going back gets an empty action while a save is under way, which disables the button until the
  // step is built again.
  column->addWidget(named(new QuietButton(QStringLiteral("Back to pasted response"), QString(),
                                          s.busy ? std::function<void()>() : [this] { flow().backToPaste(); }, step),
                          QStringLiteral("import-back")),
                    0, Qt::AlignHCenter);
  return step;
}

// Reports the number saved, such as "1 thing saved to What Vemba Knows." or "4 things saved to
// What Vemba Knows.", and offers another round or the end.
QWidget* ContextImportSheet::doneStep(const ContextImportState& s, QWidget* parent) {
  auto* step = new QWidget(parent);
  auto* column = new QVBoxLayout(step);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  auto* head = new QWidget(step);
  auto* headRow = new QHBoxLayout(head);
  headRow->setContentsMargins(0, 0, 0, 0);
  headRow->setSpacing(12);
  headRow->addWidget(new IconGlyph(QStringLiteral("check_circle"), role(&AppPalette::success), 40, head), 0, Qt::AlignTop);
  auto* words = new QVBoxLayout;
  words->setSpacing(4);
  words->addWidget(new PaletteText(QStringLiteral("Vemba has a head start!"),
                                   {displayStyle(QColor(), 22).font(), role(&AppPalette::ink), 1.25, 0}, head));
  words->addWidget(named(caption(plural(s.saved, QStringLiteral("1 thing"), QStringLiteral(" things")) +
                                  QStringLiteral(" saved to What Vemba Knows."),
                              14, head),
                         QStringLiteral("import-saved")));
  headRow->addLayout(words, 1);
  column->addWidget(head);
  column->addWidget(caption(QStringLiteral("The full pasted response has been cleared. Each saved fact keeps where it came from."), 13,
                         step, 400, role(&AppPalette::muted)));
  PillOptions again;
  again.icon = QStringLiteral("add");
  column->addWidget(named(new OutlinePill(QStringLiteral("Import from another assistant"), [this] { flow().startOver(); }, again, step),
                          QStringLiteral("import-again"), QStringLiteral("Import from another assistant")));
  // Closes the modal route that holds the sheet. If the sheet stands outside one, the button does
  // nothing.
  column->addWidget(named(new InkPill(QStringLiteral("Done"), [this] {
                            if (auto* route = ModalRoute::of(this)) route->close();
                          }, PillOptions(), step),
                          QStringLiteral("import-done"), QStringLiteral("Done")));
  return step;
}

// Ends when the awaited sheet call does. The container is kept by address and must outlive the
// sheet; the assistant is taken by value because a reference could dangle once the coroutine is
// suspended. Each call of `content` makes a new sheet.
QCoro::Task<> showContextImportSheet(const QWidget* context, Container& container, ImportAssistant assistant) {
  Container* box = &container;
  std::function<QWidget*()> content = [box, assistant] { return new ContextImportSheet(*box, assistant); };
  co_await showVembaSheet(context, content);
}

}  // namespace vemba
#include "moc_context_import_sheet.cpp"
