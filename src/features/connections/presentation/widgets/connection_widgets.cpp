/*
 * Draws the rows and avatars of a connections list and the box for describing a person in words.
 * Rows and avatars paint from their own copy of the Connection, so later changes to the caller's
 * object do not reach them. The text field sets its own height from its document's line count and
 * hands Enter to a callback. The box points that callback and its button at one send(), which
 * emits the trimmed text. A watcher on the dictation state swaps the field for a recording pill
 * while this box's dictation runs.
 */
#include "features/connections/presentation/widgets/connection_widgets.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QAbstractTextDocumentLayout>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "core/async/fire_and_log.h"
#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/ui/accessibility.h"
#include "core/widgets/initial_avatar.h"
#include "core/widgets/color_role.h"
#include "core/widgets/theme_colors.h"
#include "core/widgets/widget_paint.h"
#include "features/dictation/presentation/dictation_notifier.h"
#include "features/dictation/presentation/dictation_providers.h"
#include "features/dictation/presentation/widgets/mic_or_send.h"
#include "features/dictation/presentation/widgets/recording_pill.h"

namespace vemba {

// takeAt(0) passes ownership of the item to the caller, so the loop deletes it. Deleting a
// widget's item leaves the widget alive, which is why the widget gets its own deletion. A nested
// layout is its own item: it is emptied first, then the final delete removes it.
void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->setParent(nullptr);
      // Deferred, so a widget whose own signal led here still exists when its handler returns.
      w->deleteLater();
    } else if (QLayout* inner = item->layout()) {
      clearLayout(inner);
    }
    delete item;
  }
}

// --- ConnectionAvatar ---

ConnectionAvatar::ConnectionAvatar(const Connection& connection, int size, QWidget* parent)
    : QWidget(parent), connection_(connection), size_(size) {
  setFixedSize(size, size);
  // Mouse events pass to the widget beneath, so the avatar does not swallow a click meant for its
  // surroundings.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ConnectionAvatar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette& p = AppPalette::of(this);
  const QRectF circle(0, 0, size_, size_);
  if (connection_.draft.isBusiness()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(p.sunken);
    painter.drawEllipse(circle);
    QColor ink = p.ink;
    ink.setAlphaF(0.8);
    // The storefront takes half the circle and is centred: a size of 40 gives a 20 pixel icon at
    // offset 10, the same proportions as in ConnectionRow.
    const qreal icon = size_ / 2.0;
    drawIcon(painter, QRectF((size_ - icon) / 2, (size_ - icon) / 2, icon, icon), QStringLiteral("storefront"), ink);
    return;
  }
  InitialAvatar::paintAvatar(painter, circle, connection_.draft.name, p.sunken, p.ink);
}

// --- ConnectionRow ---

QStringList connectionRowLines(const Connection& c) {
  QStringList lines;
  // A role of blanks counts as none. With no role, category "Cook" and a disconnected connection,
  // the first line reads "Cook · Disconnected".
  QString first = c.draft.role.trimmed().isEmpty() ? c.draft.category : c.draft.role;
  if (c.disconnected) first += QStringLiteral(" · Disconnected");
  if (!first.trimmed().isEmpty()) lines.append(first);
  // A count of 0 adds no line, 1 gives "1 active routine" and 3 gives "3 active routines".
  if (c.activeRoutines >= 1)
    lines.append(QString::number(c.activeRoutines) + QStringLiteral(" active routine") +
                 (c.activeRoutines == 1 ? QString() : QStringLiteral("s")));
  if (c.summary && !c.summary->trimmed().isEmpty()) lines.append(*c.summary);
  return lines;
}

namespace {
constexpr int kRowAvatar = 40;
constexpr int kNameHeight = 22;
constexpr int kLineHeight = 18;
}  // namespace

// The detail lines are worked out once here. Height, painting and the accessible name all use that
// same list, so they agree on the number of lines.
ConnectionRow::ConnectionRow(const Connection& connection, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent), connection_(connection), lines_(connectionRowLines(connection)) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setObjectName(QStringLiteral("connection-") + connection.id);
  setAccessibleRole(this, QAccessible::Button,
                    connection.draft.name + (lines_.isEmpty() ? QString() : QStringLiteral(", ") + lines_.join(", ")));
  connect(this, &QAbstractButton::clicked, this, [onTap] {
    if (onTap) onTap();
  });
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize ConnectionRow::sizeHint() const { return QSize(320, heightForWidth(320)); }

// The width plays no part because long lines are elided, not wrapped. Without detail lines the 40
// pixel avatar decides: 28 + 40 = 68. With three lines the text does: 28 + 22 + 54 = 104.
int ConnectionRow::heightForWidth(int) const {
  const int text = kNameHeight + kLineHeight * int(lines_.size());
  return 28 + qMax(kRowAvatar, text);
}

// Return and Enter go through click(), so they reach onTap by the same clicked signal as the
// mouse. Other keys keep the base class's handling.
void ConnectionRow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void ConnectionRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette& p = AppPalette::of(this);
  if (underMouse()) painter.fillRect(rect(), withAlpha(p.ink, 0.03));
  // Name and details are centred as one block. With one detail line the row is 68 high and the
  // block 40, so the text starts at 14, level with the avatar.
  const int textTop = (height() - (kNameHeight + kLineHeight * int(lines_.size()))) / 2;
  const QRectF avatar(16, (height() - kRowAvatar) / 2.0, kRowAvatar, kRowAvatar);
  if (connection_.draft.isBusiness()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(p.sunken);
    painter.drawEllipse(avatar);
    drawIcon(painter, avatar.adjusted(10, 10, -10, -10), QStringLiteral("storefront"), withAlpha(p.ink, 0.8));
  } else {
    InitialAvatar::paintAvatar(painter, avatar, connection_.draft.name, p.sunken, p.ink);
  }
  const int left = 16 + kRowAvatar + 12;
  // Leaves room for the 16 margin, the 18 chevron and a gap of 8. At a width of 320 the text runs
  // from 68 to 278, which is 210 pixels; the clamp below keeps a very narrow row from getting a
  // negative width.
  const int right = width() - 16 - 18 - 8;
  const int textWidth = qMax(0, right - left);
  painter.setFont(dmSans(15, 500));
  painter.setPen(p.ink);
  painter.drawText(QRect(left, textTop, textWidth, kNameHeight), Qt::AlignVCenter | Qt::AlignLeft,
                   painter.fontMetrics().elidedText(connection_.draft.name, Qt::ElideRight, textWidth));
  QColor muted = p.muted;
  // Scales the alpha instead of setting it, so transparency already in the palette colour is kept.
  // The name and the chevron are not dimmed.
  if (connection_.disconnected) muted.setAlphaF(muted.alphaF() * 0.7);
  painter.setFont(dmSans(13));
  painter.setPen(muted);
  for (int i = 0; i < lines_.size(); ++i)
    painter.drawText(QRect(left, textTop + kNameHeight + i * kLineHeight, textWidth, kLineHeight),
                     Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(lines_[i], Qt::ElideRight, textWidth));
  drawIcon(painter, QRectF(width() - 16 - 18, (height() - 18) / 2.0, 18, 18), QStringLiteral("chevron_right"), p.muted);
}

// --- IconTap ---

// --- TellVembaField ---

TellVembaField::TellVembaField(std::function<void()> onSend, QWidget* parent)
    : QPlainTextEdit(parent), onSend_(std::move(onSend)) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Tab moves on to the next control instead of typing a tab character.
  setTabChangesFocus(true);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // Without a document margin, heightFor() can work from line spacing and the widget's own margins
  // alone.
  document()->setDocumentMargin(0);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Typing, deleting and rewrapping can all change the laid-out line count, and the field has to
  // follow each time.
  connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] { fit(); });
  fit();
}

int TellVembaField::shownLines() const {
  // A plain text document's size counts its laid-out lines.
  const int lines = int(std::ceil(document()->documentLayout()->documentSize().height()));
  // An empty document still shows one line. Six wrapped lines are held at four, and the scroll bar
  // reaches the rest.
  return std::clamp(lines, 1, kMaxLines);
}

// Shared by the size hints and fit(), so the layout and the fixed height use one formula. With a
// line spacing of 20 and no margins, three lines give 62, including the 2 spare pixels.
int TellVembaField::heightFor(int lines) const {
  const QMargins m = contentsMargins();
  return lines * fontMetrics().lineSpacing() + m.top() + m.bottom() + 2;
}

QSize TellVembaField::sizeHint() const { return QSize(QPlainTextEdit::sizeHint().width(), heightFor(shownLines())); }

QSize TellVembaField::minimumSizeHint() const { return QSize(40, heightFor(1)); }

void TellVembaField::fit() {
  const int height = heightFor(shownLines());
  // setFixedHeight() can cause a resize, which calls fit() again; this test ends that loop. The
  // minimumHeight() part covers a field that happens to have the right height but has not been
  // fixed to it yet.
  if (height != this->height() || minimumHeight() != height) {
    setFixedHeight(height);
    updateGeometry();
  }
}

// Shift is the one modifier that lets Enter through to the base class, which then inserts the line
// break.
void TellVembaField::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !(event->modifiers() & Qt::ShiftModifier)) {
    if (onSend_) onSend_();
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

// A new width can wrap the text differently, so the height is measured again after the base class
// has laid it out.
void TellVembaField::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  fit();
}

// The line spacing depends on the font, so the same number of lines can need another height. The
// box's setFont() call after construction relies on this.
void TellVembaField::changeEvent(QEvent* event) {
  QPlainTextEdit::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) fit();
}

// --- TellVembaBox ---

TellVembaBox::TellVembaBox(bool enabled, QWidget* parent, Container* container)
    : QWidget(parent),
      enabled_(enabled),
      field_(new TellVembaField([this] { send(); }, this)),
      watcher_(this, [this] { rebuild(); }, container) {
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(14, 4, 4, 4);
  row_->setSpacing(6);
  field_->setObjectName(QStringLiteral("tell-vemba-field"));
  field_->setPlaceholderText(QStringLiteral("My cook is Ravona, her number is…"));
  field_->setAccessibleName(QStringLiteral("Describe them to Vemba"));
  field_->setFont(dmSans(15));
  field_->setProperty("focusRing", QStringLiteral("own"));
  field_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; padding: 0px; }"));
  // The viewport would otherwise paint its own background over the rounded card drawn by the box's
  // paintEvent().
  field_->viewport()->setAutoFillBackground(false);
  followPalette(field_, {{QPalette::Text, role(&AppPalette::ink)}});
  button_ = new MicOrSend(field_, [this] { send(); }, enabled, false, 3, QStringLiteral("tell-vemba-mic"),
                          QStringLiteral("tell-vemba-send"), this, container);
  row_->addWidget(field_, 1, Qt::AlignVCenter);
  row_->addWidget(button_, 0, Qt::AlignBottom);
  setMinimumHeight(52);
  field_->setEnabled(enabled);
  // Has to come last: rebuild() dereferences button_ and may insert into row_, and neither is set
  // before this constructor body has run.
  watcher_.rebuildNow();
}

// The flag is stored as well as passed on because send() is public and checks it itself, whatever
// state the child widgets are in.
void TellVembaBox::setEnabledFlag(bool enabled) {
  enabled_ = enabled;
  field_->setEnabled(enabled);
  button_->setEnabledFlag(enabled);
}

void TellVembaBox::send() {
  const QString text = field_->toPlainText().trimmed();
  // The length is taken after trimming, so " ab " counts as 2 and is ignored, while "Ana" goes
  // out.
  if (text.size() <= 2 || !enabled_) return;
  field_->clearFocus();
  emit sent(text);
}

// Runs on construction and again from the watcher. The field and the pill are shown in turn, never
// together.
void TellVembaBox::rebuild() {
  const DictationState state = watcher_.watch(dictationProvider);
  // The phase alone does not say whose dictation is running, so the button must also hold a token
  // before this box gives up its field.
  const bool mine = button_->token() && (state.phase == DictationPhase::recording ||
                                         state.phase == DictationPhase::transcribing);
  // The pill is made on first need and then kept. Later dictations show the same one again with
  // fresh state.
  if (mine && !pill_) {
    pill_ = new RecordingPill(state, [this] {
      // The token is read when the user cancels, not when the pill is built, because a reused pill
      // has to cancel the current dictation.
      fireAndLog(watcher_.read(dictationProvider.notifier())->cancel(button_->token()),
                 QStringLiteral("tell vemba: cancel"));
    }, this);
    // Placed first with stretch 1, the pill takes the space the hidden field gives up, left of the
    // button.
    row_->insertWidget(0, pill_, 1);
  }
  if (pill_) {
    pill_->setVisible(mine);
    if (mine) pill_->setState(state);
  }
  field_->setVisible(!mine);
}

void TellVembaBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette& p = AppPalette::of(this);
  painter.setPen(QPen(p.hairline, 1));
  painter.setBrush(p.card);
  // The half pixel inset centres the 1 pixel outline on whole pixels and keeps it from being
  // clipped at the edge.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 24, 24);
}

}  // namespace vemba
#include "moc_connection_widgets.cpp"
