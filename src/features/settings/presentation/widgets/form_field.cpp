/*
 * Draws and runs the text fields of the settings forms. The field wraps either a one-line or a
 * several-line editor, chosen once from maxLines, and paints the rounded box behind it itself, so
 * focus, error and enabled changes must repaint the field and not just the editor. Edits arrive
 * through the editor's signal and update the hint, the error and the caller in that order. An
 * event filter on the box and the editor keeps the floating hint and the height in step with the
 * layout. The password field adds an eye that switches how the text is echoed.
 */
#include "features/settings/presentation/widgets/form_field.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/async/scheduler.h"
#include "core/design/app_palette.h"
#include "core/design/curves.h"
#include "core/design/icons.h"
#include "core/ui/accessibility.h"
#include "core/ui/animation_controller.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/theme_colors.h"
#include "core/widgets/widget_paint.h"

namespace vemba {

namespace {

// Shared by the editors, the hint and the height sums; these must use one font, or the hint would
// not lie where typed text appears and the height would not match the lines.
QFont formFieldFont() { return dmSans(15); }

// The text broken at `width` into at most two lines, the second cut with an ellipsis.
QStringList twoLines(const QString& text, const QFont& font, qreal width) {
  QStringList lines;
  // A prefix as wide as the hint leaves no room, and then nothing is drawn.
  if (width <= 0) return lines;
  QTextLayout layout(text, font);
  layout.beginLayout();
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    if (lines.size() == 1) {
      // On the second line the whole rest of the text goes to elidedText, not just what the layout
      // fitted there, so an ellipsis appears exactly when the rest is too long for one line.
      lines.append(QFontMetricsF(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width));
      break;
    }
    // Trimming drops the space at which the line was broken.
    lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
  }
  layout.endLayout();
  return lines;
}

// The eye at the end of a password field: an open eye ("Show") while the text is hidden, a crossed one
// ("Hide") while it shows.
class EyeButton : public QAbstractButton {
public:
  explicit EyeButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("password-eye"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setProperty("focusRingRadius", 999);
    setFixedSize(32, 32);
    setTextHidden(true);
  }
  // Keeps the tooltip, the accessible name and the icon in agreement. They name what a click will
  // do, not the present state.
  void setTextHidden(bool hidden) {
    hidden_ = hidden;
    const QString tip = hidden ? QStringLiteral("Show") : QStringLiteral("Hide");
    setToolTip(tip);
    setAccessibleRole(this, QAccessible::Button, tip);
    update();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const AppPalette& palette = AppPalette::of(this);
    // A 20 px icon centred in the 32 px button: (32 - 20) / 2 = 6 on each side.
    drawIcon(p, QRectF(6, 6, 20, 20), hidden_ ? QStringLiteral("visibility") : QStringLiteral("visibility_off"),
             underMouse() ? palette.ink : palette.muted);
  }

private:
  bool hidden_ = true;
};

}  // namespace

// --- RotatingHint ---

RotatingHint::RotatingHint(QString prefix, QString text, QWidget* parent)
    : QWidget(parent), prefix_(std::move(prefix)), text_(std::move(text)),
      motion_(new AnimationController(Duration(kSwitchMs), this)) {
  setObjectName(QStringLiteral("rotating-hint"));
  // The hint lies over the editor, so clicks must pass through it to reach the text below.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_TranslucentBackground);
  // Starts settled, so the first text is simply there and does not rise in.
  motion_->setValue(1);
  connect(motion_, &AnimationController::valueChanged, this, [this] { update(); });
}

void RotatingHint::setText(const QString& text) {
  // The same text again must not restart the motion.
  if (text == text_) return;
  // A switch during a running motion starts over from 0, with the text that was still coming in as
  // the one that now leaves.
  previous_ = text_;
  text_ = text;
  motion_->setValue(0);
  motion_->forward();
  update();
}

qreal RotatingHint::progress() const { return motion_->value(); }

// Draws one of the two texts, shifted down by `dy`. Both of its lines start after the prefix, so a
// second line is aligned under the first and not under the prefix. The opacity stays set on the
// painter, which is why paintEvent draws the prefix before calling this.
void RotatingHint::paintText(QPainter& p, const QString& text, qreal dy, qreal opacity) const {
  if (opacity <= 0) return;
  const QFont font = formFieldFont();
  const QFontMetricsF metrics(font);
  const qreal left = metrics.horizontalAdvance(prefix_);
  p.setOpacity(opacity);
  const QStringList lines = twoLines(text, font, width() - left);
  for (qsizetype i = 0; i < lines.size(); ++i)
    p.drawText(QPointF(left, dy + metrics.ascent() + i * metrics.lineSpacing()), lines[i]);
}

void RotatingHint::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setClipRect(rect());
  p.setFont(formFieldFont());
  p.setPen(AppPalette::of(this).muted);
  const QFontMetricsF metrics(formFieldFont());
  if (!prefix_.isEmpty()) p.drawText(QPointF(0, metrics.ascent()), prefix_);
  const qreal t = motion_->value();
  const qreal line = metrics.lineSpacing();
  if (t >= 1) {
    paintText(p, text_, 0, 1);
    // Settled: the old text is not drawn at all.
    return;
  }
  const qreal in = Curves::easeOutCubic(t);
  const qreal out = Curves::easeInCubic(t);
  // At t = 0 the old text is in place at full opacity and the new one sits a line lower, unseen.
  // With a line of 20 px and `in` at 0.75, the new text is 5 px below its place at opacity 0.75.
  // The clip set above cuts whatever moves past the hint's edges.
  paintText(p, previous_, -line * out, 1 - out);
  paintText(p, text_, line * (1 - in), in);
}

// --- FormField ---

FormField::FormField(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* label = new PaletteText(options_.label, {dmSans(12.5, 500), role(&AppPalette::muted), 1.3, 1}, this);
  column->addWidget(label);
  column->addSpacing(6);
  box_ = new QWidget(this);
  box_->setObjectName(QStringLiteral("form-field-box"));
  auto* row = new QHBoxLayout(box_);
  // This one test decides the editor, the margins and, in paintEvent, the corner radius. From here
  // on lineEdit() being null means several lines.
  const bool pill = options_.maxLines < 2;
  row->setContentsMargins(16, pill ? 12 : 12, pill ? 10 : 16, pill ? 12 : 12);
  row->setSpacing(6);
  const QFont font = formFieldFont();
  Qt::InputMethodHints hints = options_.inputHints;
  // A secret field gets these hints even when noAutocorrect is off.
  if (options_.noAutocorrect || options_.secret) hints |= Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
  if (options_.secret) hints |= Qt::ImhHiddenText | Qt::ImhSensitiveData;
  if (pill) {
    auto* edit = new QLineEdit(box_);
    edit->setFrame(false);
    edit->setFont(font);
    edit->setPlaceholderText(options_.hint);
    edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    edit->setStyleSheet(QStringLiteral("background: transparent; border: none; padding: 0; lineedit-password-character: 8226;"));
    if (options_.secret) edit->setEchoMode(QLineEdit::Password);
    // Fires for setText() as well as for typing, so both take the same path through textChanged().
    connect(edit, &QLineEdit::textChanged, this, [this] { textChanged(); });
    connect(edit, &QLineEdit::returnPressed, this, [this] {
      if (options_.onSubmitted) options_.onSubmitted();
    });
    followPalette(edit, {{QPalette::Text, role(&AppPalette::ink)}, {QPalette::PlaceholderText, role(&AppPalette::muted)}});
    editor_ = edit;
  } else {
    auto* edit = new QPlainTextEdit(box_);
    edit->setFrameShape(QFrame::NoFrame);
    edit->setFont(font);
    edit->setPlaceholderText(options_.hint);
    // Tab goes on to the next field instead of putting a tab in the text.
    edit->setTabChangesFocus(true);
    edit->setStyleSheet(QStringLiteral("background: transparent; border: none; padding: 0;"));
    edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The height follows the text, so it is measured again after each edit.
    connect(edit, &QPlainTextEdit::textChanged, this, [this] {
      textChanged();
      fitHeight();
    });
    followPalette(edit, {{QPalette::Text, role(&AppPalette::ink)}, {QPalette::PlaceholderText, role(&AppPalette::muted)}});
    // A QPlainTextEdit paints its text on the viewport, so that gets the same colours.
    followPalette(edit->viewport(), {{QPalette::Text, role(&AppPalette::ink)}, {QPalette::PlaceholderText, role(&AppPalette::muted)}});
    editor_ = edit;
  }
  // Set after the echo mode, because QLineEdit::setEchoMode changes some of these hints itself.
  editor_->setInputMethodHints(hints);
  editor_->setAccessibleName(options_.label);
  editor_->setProperty("focusRing", QStringLiteral("own"));
  // The field needs the editor's focus, move and resize events, which do not reach it otherwise.
  editor_->installEventFilter(this);
  if (!options_.key.isEmpty()) editor_->setObjectName(options_.key);
  row->addWidget(editor_, 1);
  column->addWidget(box_);
  errorLine_ = new PaletteText(QString(), {dmSans(12), role(&AppPalette::danger), 1.3, 2}, this);
  errorLine_->setContentsMargins(4, 6, 0, 0);
  errorLine_->hide();
  column->addWidget(errorLine_);
  box_->installEventFilter(this);
  // Gives a several-line editor its first height, at least minLines, before anything is typed.
  fitHeight();
}

// Null for a field of several lines. The other methods use this to tell the editors apart, and
// their cast to QPlainTextEdit rests on it.
QLineEdit* FormField::lineEdit() const { return qobject_cast<QLineEdit*>(editor_); }

QString FormField::text() const {
  if (auto* line = lineEdit()) return line->text();
  return static_cast<QPlainTextEdit*>(editor_)->toPlainText();
}

void FormField::setText(const QString& text) {
  if (auto* line = lineEdit())
    line->setText(text);
  else
    static_cast<QPlainTextEdit*>(editor_)->setPlainText(text);
}

// An unset error hides the line and returns the border to its usual colour; the repaint is for
// that border. Assistive technology gets the same words as the editor's description.
void FormField::setError(std::optional<QString> error) {
  error_ = std::move(error);
  errorLine_->setText(error_.value_or(QString()));
  errorLine_->setVisible(error_.has_value());
  editor_->setAccessibleDescription(error_.value_or(QString()));
  update();
}

void FormField::setRotatingHint(RotatingHint* hint) {
  rotating_ = hint;
  hint->setParent(box_);
  hint->setAccessibleName(QString());
  // The plain hint is removed, or both would be drawn on top of each other.
  if (auto* line = lineEdit()) line->setPlaceholderText(QString());
  else static_cast<QPlainTextEdit*>(editor_)->setPlaceholderText(QString());
  // Assistive technology hears the hint's words as the editor's description.
  editor_->setAccessibleDescription(hint->shownText());
  placeHint();
  // setParent() hides a widget, so the hint has to be shown again here, and only over an empty
  // editor.
  hint->setVisible(text().isEmpty());
}

void FormField::setTrailing(QWidget* trailing) {
  trailing->setParent(box_);
  // With stretch 0 against the editor's 1, the control keeps its own width and the editor takes
  // the rest.
  static_cast<QHBoxLayout*>(box_->layout())->addWidget(trailing, 0, Qt::AlignVCenter);
}

// Hides QWidget::setEnabled, which is not virtual: called on a FormField it disables just the
// editor, so a trailing control still works; called through a QWidget pointer it disables the
// whole field.
void FormField::setEnabled(bool enabled) {
  editor_->setEnabled(enabled);
  update();
}

void FormField::textChanged() {
  if (rotating_) rotating_->setVisible(text().isEmpty());
  // Cleared before onChanged runs, so an error that the callback sets for the new text stays.
  if (error_) setError(std::nullopt);
  if (options_.onChanged) options_.onChanged(text());
}

void FormField::fitHeight() {
  auto* edit = qobject_cast<QPlainTextEdit*>(editor_);
  if (!edit) return;
  int lines = 0;
  for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next())
    lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
  // With minLines 3 and maxLines 6, one line of text shows 3 and eight show 6, after which the
  // editor scrolls. The inner max calls keep the lower bound from passing the upper one, as
  // std::clamp requires.
  const int shown = std::clamp(lines, std::max(1, options_.minLines), std::max(options_.minLines, options_.maxLines));
  const int height = shown * QFontMetrics(formFieldFont()).lineSpacing() + 8;
  // Setting the height resizes the editor, and the event filter answers a resize by calling this
  // again; the check ends that round.
  if (edit->height() != height || edit->minimumHeight() != height) edit->setFixedHeight(height);
}

// Lays the hint where typed text would begin. In a one-line editor it is one line high and
// centred: an editor of 24 px and a font of 20 px put it 2 px down. In a several-line one it is
// two lines high and inset by 4 px, the default margin of a text document. Editor and hint are
// both children of the box, so the geometry needs no mapping.
void FormField::placeHint() {
  if (!rotating_) return;
  const QRect at = editor_->geometry();
  const int height = QFontMetrics(formFieldFont()).lineSpacing() * 2;
  const int inset = lineEdit() ? 0 : 4;
  rotating_->setGeometry(at.x() + inset, at.y() + (lineEdit() ? (at.height() - QFontMetrics(formFieldFont()).height()) / 2 : inset),
                         at.width() - 2 * inset, lineEdit() ? QFontMetrics(formFieldFont()).height() : height);
  rotating_->raise();
}

// Only listens: events go on to their target through the base class. Focus belongs to the editor
// while the border is painted by the field, hence the repaint. A new width wraps the text
// differently, so a several-line editor is measured again.
bool FormField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) update();
  if (watched == box_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) placeHint();
  if (watched == editor_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) placeHint();
  if (watched == editor_ && event->type() == QEvent::Resize && !lineEdit()) fitHeight();
  return QWidget::eventFilter(watched, event);
}

void FormField::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppPalette& palette = AppPalette::of(this);
  const bool focused = editor_->hasFocus();
  // Half of the thickest pen, 1.5 px, so the stroke stays inside the box.
  const QRectF r = QRectF(box_->geometry()).adjusted(0.75, 0.75, -0.75, -0.75);
  // A one-line box is round-ended up to a limit: 44 px high gives (44 - 1.5) / 2 = 21.25, while 60
  // px would give 29.25 and is held at 26.
  const qreal radius = options_.maxLines < 2 ? std::min<qreal>(r.height() / 2, 26) : 18;
  // An error outranks focus, so a focused field with an error keeps the danger colour.
  const QColor border = error_ ? palette.danger : focused ? palette.ink : palette.hairline;
  p.setPen(QPen(border, focused || error_ ? 1.5 : 1));
  p.setBrush(editor_->isEnabled() ? palette.secondary : withAlpha(palette.secondary, 0.6));
  p.drawRoundedRect(r, radius, radius);
}

void FormField::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  placeHint();
  // Only the first show takes the focus; a field hidden and shown again leaves it where it is.
  if (options_.autofocus && !focusedOnce_) {
    focusedOnce_ = true;
    // Once the sheet that shows the field has taken the focus for itself.
    QPointer<QWidget> editor(editor_);
    Scheduler::microtask([editor] {
      // The field may be gone or hidden by the time the microtask runs; the guarded pointer covers
      // the first, isVisible() the second.
      if (editor && editor->isVisible()) editor->setFocus(Qt::OtherFocusReason);
    });
  }
}

// --- PasswordField ---

namespace {

// maxLines stays at its default of 1, so a password field gets a QLineEdit, which setObscured()
// uses without a null check. onChanged stays unset.
FormField::Options passwordOptions(const QString& label, const QString& key, std::function<void()> onSubmitted) {
  FormField::Options o;
  o.label = label;
  o.key = key;
  o.secret = true;
  o.onSubmitted = std::move(onSubmitted);
  return o;
}

}  // namespace

PasswordField::PasswordField(const QString& label, const QString& key, std::function<void()> onSubmitted, QWidget* parent)
    : FormField(passwordOptions(label, key, std::move(onSubmitted)), parent) {
  auto* eye = new EyeButton(this);
  eye_ = eye;
  // The eye starts in its hidden state, matching obscured_ and the echo mode that `secret` has
  // already set, so no first call to setObscured() is needed.
  connect(eye, &QAbstractButton::clicked, this, [this] { setObscured(!obscured_); });
  setTrailing(eye);
}

PasswordField::~PasswordField() {
  // Child widgets are deleted later, in the QWidget destructor, so the editor still exists here.
  // Clearing it sends textChanged, but no caller hears of it since password fields have no
  // onChanged.
  if (QLineEdit* line = lineEdit()) line->clear();
}

// Echo mode, input hints and eye must change together. The hints come after the echo mode, which
// alters some of them, and are given in full: while the text shows, only the hidden-text hint
// goes, and the input method is still told that the data is sensitive.
void PasswordField::setObscured(bool obscured) {
  obscured_ = obscured;
  QLineEdit* line = lineEdit();
  line->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
  Qt::InputMethodHints hints = Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhSensitiveData;
  if (obscured) hints |= Qt::ImhHiddenText;
  line->setInputMethodHints(hints);
  static_cast<EyeButton*>(eye_)->setTextHidden(obscured);
}

}  // namespace vemba
#include "moc_form_field.cpp"
