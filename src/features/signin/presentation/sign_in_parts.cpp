/*
 * Builds the shared pieces of the sign-in sheets: header, text field, error line, links, pills and
 * the promise line. A sheet is framed once with frameSignInSheet, its body column is then filled
 * with these parts, and clearColumn empties it before the next fill. Colours are looked up from
 * the palette when painting or passed as roles. Parts report back through the callbacks they are
 * given, and a link without one is disabled.
 */
#include "features/signin/presentation/sign_in_parts.h"
#include "core/design/asset_picture.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/outline_pill.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/theme_colors.h"
#include "core/widgets/vault_components.h"
#include "core/widgets/vemba_mark.h"
#include "core/widgets/widget_paint.h"
#include "core/widgets/icon_glyph.h"

namespace vemba {

namespace {

// The header's row has no spacing, so this 12-pixel line touches the circle on its left and the
// badge on its right.
class HeaderRule : public QWidget {
public:
  explicit HeaderRule(QWidget* parent) : QWidget(parent) { setFixedSize(12, 1); }

protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), AppPalette::of(this).muted); }
};

class MarkCircle : public QWidget {
public:
  explicit MarkCircle(QWidget* parent) : QWidget(parent) {
    setFixedSize(44, 44);
    auto* mark = new VembaMark(22, std::nullopt, this);
    // Centres the mark by hand, as there is no layout here: 11 + 22 + 11 fills the 44-pixel
    // circle.
    mark->setGeometry(11, 11, 22, 22);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppPalette& palette = AppPalette::of(this);
    p.setPen(QPen(palette.hairline, 1));
    p.setBrush(palette.card);
    // The half-pixel inset keeps the whole 1-pixel outline inside the widget; on the bare rect its
    // outer half would be clipped.
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }
};

}  // namespace

BrowserAppBadge::BrowserAppBadge(const BrowserApp& app, qreal size, QWidget* parent)
    : QWidget(parent), glyph_(app.glyph), size_(size) {
  setFixedSize(int(size), int(size));
  setObjectName(QStringLiteral("browser-app-badge-") + app.id);
  setAccessibleName(app.name);
  // Rendered in device pixels to stay sharp: a 44 badge on a screen with ratio 2 asks for an 88 by
  // 88 picture.
  const int side = qRound(size * devicePixelRatioF());
  logo_ = QPixmap::fromImage(assetPicture(app.logoAsset(), QSize(side, side)));
}

// For a badge of 44 this gives 15.84 for one character and 13.2 for more. The size counts UTF-16
// units, so a single emoji outside the basic plane counts as two.
qreal BrowserAppBadge::glyphSize() const { return size_ * (glyph_.size() > 1 ? 0.3 : 0.36); }

void BrowserAppBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF r(0, 0, size_, size_);
  const qreal radius = 0.24 * size_;
  QPainterPath clip;
  clip.addRoundedRect(r, radius, radius);
  // The clip rounds the corners of both the logo and the glyph tile, so it must be set before
  // either is drawn.
  p.setClipPath(clip);
  if (!logo_.isNull()) {
    // Fills the square and crops the overflow evenly. A logo of 88 by 44 on a 44 badge keeps its
    // size and is drawn from x = (44 - 88) / 2 = -22, so 22 pixels are cut from each side.
    const QSize cover = logo_.size().scaled(r.size().toSize(), Qt::KeepAspectRatioByExpanding);
    p.drawPixmap(QRectF(QPointF((size_ - cover.width()) / 2, (size_ - cover.height()) / 2), QSizeF(cover)), logo_,
                 QRectF(logo_.rect()));
    return;
  }
  const AppPalette& palette = AppPalette::of(this);
  p.fillRect(r, palette.primary);
  p.setPen(palette.onPrimary);
  p.setFont(dmSans(glyphSize(), 600));
  p.drawText(r, Qt::AlignCenter, glyph_);
}

SignInHeader::SignInHeader(const BrowserApp& app, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("sign-in-header"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(new MarkCircle(this));
  row->addWidget(new HeaderRule(this));
  row->addWidget(new BrowserAppBadge(app, 44, this));
  row->addSpacing(12);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  texts->addWidget(new PaletteText(QStringLiteral("Connect to ") + app.name, {dmSans(17, 600), role(&AppPalette::ink), 1.2, 2}, this));
  texts->addWidget(new PaletteText(app.reason, {dmSans(13), role(&AppPalette::muted), 1.35, 0}, this));
  // The texts take all the spare width, while the circle, rule and badge keep their fixed sizes.
  row->addLayout(texts, 1);
}

// Sets up the line edit from the options. The keyboard choice and the hidden flag are independent:
// the password form passes visiblePassword together with hidden, and the text is still masked.
SignInField::SignInField(Options options, QWidget* parent)
    : QWidget(parent), editor_(new QLineEdit(this)), autofocus_(options.autofocus) {
  setObjectName(options.key + QStringLiteral("-box"));
  setProperty("focusRing", QStringLiteral("own"));
  auto* box = new QHBoxLayout(this);
  box->setContentsMargins(18, 15, 18, 15);
  editor_->setObjectName(options.key);
  editor_->setAccessibleName(options.label);
  editor_->setPlaceholderText(options.label);
  editor_->setFrame(false);
  editor_->setFont(dmSans(15));
  editor_->setAttribute(Qt::WA_MacShowFocusRect, false);
  editor_->setStyleSheet(QStringLiteral("background: transparent; border: none; padding: 0; lineedit-password-character: 8226;"));
  editor_->setProperty("autofillHints", options.autofillHints);
  // Turns off prediction and automatic capitals for each kind of field, since either could alter
  // an address or a password as it is typed.
  Qt::InputMethodHints hints = Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
  switch (options.keyboard) {
    case SignInKeyboard::email: hints |= Qt::ImhEmailCharactersOnly; break;
    case SignInKeyboard::phone: hints |= Qt::ImhDialableCharactersOnly; break;
    case SignInKeyboard::number:
      hints |= Qt::ImhDigitsOnly;
      // Input hints only steer an on-screen keyboard, so a validator is needed to stop letters
      // from a physical one. A pattern rather than an integer validator keeps leading zeros and
      // sets no upper bound, so "0042" stays as typed.
      editor_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), editor_));
      break;
    case SignInKeyboard::visiblePassword:
    case SignInKeyboard::text: break;
  }
  if (options.hidden) {
    hints |= Qt::ImhHiddenText | Qt::ImhSensitiveData;
    editor_->setEchoMode(QLineEdit::Password);
  }
  editor_->setInputMethodHints(hints);
  // Set before textChanged is connected, so the starting text does not call onChanged. The forms
  // rely on this: their handlers use a pill that is created after the field.
  editor_->setText(options.text);
  followPalette(editor_, {{QPalette::Text, role(&AppPalette::ink)}, {QPalette::PlaceholderText, role(&AppPalette::muted)}});
  // An empty std::function throws when called, so a missing handler is left unconnected.
  // textChanged also fires when code sets the text, not just on typing.
  if (options.onChanged) connect(editor_, &QLineEdit::textChanged, this, options.onChanged);
  if (options.onSubmitted) connect(editor_, &QLineEdit::returnPressed, this, options.onSubmitted);
  box->addWidget(editor_);
}

QString SignInField::text() const { return editor_->text(); }

void SignInField::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppPalette& palette = AppPalette::of(this);
  p.setPen(QPen(editor_->hasFocus() ? palette.ink : palette.hairline, editor_->hasFocus() ? 1.5 : 1));
  p.setBrush(palette.secondary);
  // The inset is half of the thicker 1.5 focus pen and is used for both states, so the outline
  // stays inside the widget and the box keeps its shape when focus changes. Half the height as
  // radius gives fully round ends.
  const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
  p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}

void SignInField::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Focus is requested on every show event, so a field with autofocus takes it again when its
  // sheet is hidden and shown.
  if (autofocus_) editor_->setFocus();
}

SignInError::SignInError(const QString& text, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("sign-in-error"));
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(4, 8, 0, 0);
  auto* line = new PaletteText(text, {dmSans(13), role(&AppPalette::danger), 1.35, 0}, this);
  line->setAccessibleName(text);
  box->addWidget(line);
}

QPushButton* signInLink(const QString& label, std::function<void()> onTap, const QString& key, QWidget* parent) {
  auto* link = new QPushButton(label, parent);
  link->setProperty("variant", QStringLiteral("text"));
  link->setCursor(Qt::PointingHandCursor);
  link->setFont(dmSans(13, 500));
  link->setAccessibleName(label);
  if (!key.isEmpty()) link->setObjectName(key);
  link->setEnabled(bool(onTap));
  // The link is also the connection's context, so the handler is dropped with it. The lambda
  // discards the checked flag that clicked sends.
  if (onTap) QObject::connect(link, &QPushButton::clicked, link, [onTap] { onTap(); });
  return link;
}

QWidget* saveToVault(const QString& appName, bool checked, std::function<void(bool)> onChanged, QWidget* parent) {
  auto* keep = new KeepInVault(appName, checked, std::move(onChanged), parent);
  keep->setObjectName(QStringLiteral("sign-in-save-to-vault"));
  return keep;
}

SignInPromise::SignInPromise(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("sign-in-promise"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addWidget(new IconGlyph(QStringLiteral("lock_outline"), role(&AppPalette::muted), 16, this), 0, Qt::AlignTop);
  row->addWidget(new PaletteText(
                     QStringLiteral("Vemba never keeps your codes. Signing in doesn't allow any purchase without your OK."),
                     {dmSans(12), role(&AppPalette::muted), 1.4, 0}, this),
                 1);
}

// Call once per sheet: Qt refuses a second layout on a widget that already has one. Later rebuilds
// reuse the column installed on the body here.
void frameSignInSheet(QWidget* sheet, QWidget* body, const QString& key, const BrowserApp& app) {
  sheet->setObjectName(key);
  sheet->setAccessibleName(QStringLiteral("Connect to ") + app.name);
  auto* outer = new QVBoxLayout(sheet);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(body);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
}

// Deletion is deferred because a rebuild may start from a click on one of these widgets, which
// must survive until its handler returns. Hiding them first keeps them from showing beside the new
// parts until then.
void clearColumn(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    // A nested layout is its own item, so it is emptied first and then freed by the delete below.
    // Deleting a plain widget item leaves its widget alone, which is why widgets are handled
    // separately above.
    if (QLayout* inner = item->layout()) clearColumn(inner);
    delete item;
  }
}

void setPillAction(QWidget* pill, std::function<void()> action) {
  // The cast yields null for a null pointer or a widget that is not a PillButton, and the call
  // then does nothing.
  if (auto* button = qobject_cast<PillButton*>(pill)) button->setOnPressed(std::move(action));
}

QWidget* signInPill(bool filled, const QString& label, std::function<void()> onPressed, const QString& key,
                    QWidget* parent) {
  PillOptions options;
  options.height = 48;
  options.fontSize = 15;
  // The two pill classes need a common type for the conditional expression, hence the casts to
  // QWidget.
  QWidget* pill = filled ? static_cast<QWidget*>(new InkPill(label, std::move(onPressed), options, parent))
                         : static_cast<QWidget*>(new OutlinePill(label, std::move(onPressed), options, parent));
  if (!key.isEmpty()) pill->setObjectName(key);
  pill->setAccessibleName(label);
  return pill;
}

}  // namespace vemba
#include "moc_sign_in_parts.cpp"
