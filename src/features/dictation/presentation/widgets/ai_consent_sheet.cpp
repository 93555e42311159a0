/*
 * Builds the consent sheet shown before dictation and turns the user's click into a yes or no. The
 * widget itself is a scrollable panel of explanation rows above two buttons, and it reports
 * through a callback. showAiConsentSheet leaves that callback empty and instead wires the same
 * buttons to close the modal route with their answer, which its coroutine awaits. The buttons'
 * object names link the two halves, so they must stay in step.
 */
#include "features/dictation/presentation/widgets/ai_consent_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/app_theme.h"
#include "core/design/icons.h"
#include "core/design/text_style.h"
#include "core/ui/modal_route.h"
#include "core/widgets/vemba_mascot.h"

namespace vemba {

namespace {

// The radius of 2 is half the height of 4, so the ends are fully round.
class GrabBar : public QWidget {
public:
  explicit GrabBar(QWidget* parent) : QWidget(parent) { setFixedSize(38, 4); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(AppPalette::of(this).muted, 0.3));
    p.drawRoundedRect(rect(), 2, 2);
  }
};

class IconTile : public QWidget {
public:
  IconTile(QString icon, QWidget* parent) : QWidget(parent), icon_(std::move(icon)) { setFixedSize(32, 32); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppPalette& palette = AppPalette::of(this);
    p.setPen(Qt::NoPen);
    p.setBrush(palette.secondary);
    p.drawRoundedRect(rect(), 10, 10);
    QRectF glyph(0, 0, 17, 17);
    // Converts to QRectF first because QRect::center() gives whole pixels: for a 32 px tile it
    // returns 15, while the true middle is 16.
    glyph.moveCenter(QRectF(rect()).center());
    drawIcon(p, glyph, icon_, palette.ink);
  }

private:
  QString icon_;
};

// The sheet's panel: background colour, hairline top edge, 28 px upper corners.
class Panel : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppPalette& palette = AppPalette::of(this);
    QPainterPath path;
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, 0);
    // The shape runs 28 px past the bottom so that its lower rounded corners fall outside the
    // widget. With a height of 600 they start to curve at 600, where the clip cuts them off and
    // leaves a square lower edge.
    path.addRoundedRect(r.adjusted(0, 0, 0, 28), 28, 28);
    p.setClipRect(rect());
    p.setPen(QPen(palette.hairline, 1));
    p.setBrush(palette.background);
    p.drawPath(path);
  }
};

// Makes one explanation row, owned by the parent. The stretch of 1 gives the text column all the
// width that the fixed tile leaves, so the detail can wrap.
QWidget* point(const QString& icon, const QString& title, const QString& body, const AppPalette& p, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  layout->addWidget(new IconTile(icon, row), 0, Qt::AlignTop);
  auto* text = new QVBoxLayout();
  text->setSpacing(3);
  auto* heading = new QLabel(title, row);
  TextStyle().withSize(14).withWeight(600).withColor(p.ink).applyTo(heading);
  auto* detail = new QLabel(body, row);
  detail->setWordWrap(true);
  TextStyle().withSize(13).withHeight(1.45).withColor(p.muted).applyTo(detail);
  text->addWidget(heading);
  text->addWidget(detail);
  layout->addLayout(text, 1);
  return row;
}

}  // namespace

AiConsentSheet::AiConsentSheet(std::function<void(bool)> onAnswer, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ai-consent-sheet"));
  const AppPalette& p = AppPalette::of(this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  // The panel follows the viewport's width, so long text wraps and only vertical scrolling is
  // needed when the sheet's height is capped.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* panel = new Panel();
  scroll->setWidget(panel);
  scroll->viewport()->setAutoFillBackground(false);
  outer->addWidget(scroll);

  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(22, 14, 22, 12);
  column->setSpacing(0);
  column->addWidget(new GrabBar(panel), 0, Qt::AlignHCenter);
  column->addSpacing(14);
  column->addWidget(new VembaMascot(VembaPose::listening, 72, false, panel), 0, Qt::AlignHCenter);
  column->addSpacing(12);
  auto* title = new QLabel(QStringLiteral("Before you talk to me"), panel);
  AppTheme::of(this).text.headlineSmall.withColor(p.ink).applyTo(title);
  column->addWidget(title);
  column->addSpacing(16);
  const struct {
    const char* icon;
    const char* title;
    const char* body;
  } points[] = {
      {"graphic_eq", "What is recorded",
       "Only what you say between tapping the mic and tapping stop or send. Never in the background."},
      {"cloud_outlined", "Where your voice goes",
       "The audio goes to AssemblyAI to be turned into text. Vemba does not keep the recording."},
      {"chat_bubble_outline", "What happens to the words", "The text goes to Vemba's AI, just as if you had typed it."},
  };
  for (const auto& pt : points) {
    column->addWidget(point(QLatin1String(pt.icon), QString::fromUtf8(pt.title), QString::fromUtf8(pt.body), p, panel));
    column->addSpacing(14);
  }
  column->addSpacing(8);
  auto* agree = new QPushButton(QStringLiteral("Agree and continue"), panel);
  agree->setObjectName(QStringLiteral("ai-consent-agree"));
  agree->setCursor(Qt::PointingHandCursor);
  agree->setMinimumHeight(52);
  agree->setFont(TextStyle().withSize(15).withWeight(600).font());
  // HexArgb keeps the colours' alpha, which a plain name() would drop.
  agree->setStyleSheet(
      QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 26px; padding: 16px; }")
          .arg(p.ink.name(QColor::HexArgb), p.onPrimary.name(QColor::HexArgb)));
  auto* decline = new QPushButton(QStringLiteral("Not now, I'll type instead"), panel);
  decline->setObjectName(QStringLiteral("ai-consent-decline"));
  decline->setCursor(Qt::PointingHandCursor);
  decline->setFont(TextStyle().withSize(14).font());
  decline->setStyleSheet(
      QStringLiteral("QPushButton { background: transparent; color: %1; border: none; padding: 14px; }")
          .arg(p.muted.name(QColor::HexArgb)));
  column->addWidget(agree);
  column->addSpacing(4);
  column->addWidget(decline);
  // Both handlers keep their own copy of onAnswer and check it first, because showAiConsentSheet
  // passes an empty one.
  connect(agree, &QPushButton::clicked, this, [onAnswer] {
    if (onAnswer) onAnswer(true);
  });
  connect(decline, &QPushButton::clicked, this, [onAnswer] {
    if (onAnswer) onAnswer(false);
  });
}

QCoro::Task<bool> showAiConsentSheet(const QWidget* context) {
  auto* sheet = new AiConsentSheet(nullptr);
  // The buttons close the route that holds the sheet with their answer.
  for (auto* button : sheet->findChildren<QPushButton*>()) {
    // A button with another name counts as a decline, so renaming the agree button in the
    // constructor alone would make both buttons answer false.
    const bool agree = button->objectName() == QStringLiteral("ai-consent-agree");
    // The route is looked up at click time, since the sheet is only handed to one by the show call
    // below.
    QObject::connect(button, &QPushButton::clicked, sheet, [sheet, agree] {
      if (ModalRoute* route = ModalRoute::of(sheet)) route->close(agree);
    });
  }
  // In a window 800 px high the sheet stops at 720 and its content scrolls. The cap is worked out
  // once, before showing, and is skipped without a context.
  if (const QWidget* window = context ? context->window() : nullptr)
    sheet->setMaximumHeight(int(window->height() * 0.9));
  const std::optional<QVariant> answer = co_await ModalRoute::show(context, sheet, ModalRoute::Kind::sheet);
  // No value means the sheet closed without an answer, which counts as false.
  co_return answer && answer->toBool();
}

}  // namespace vemba
#include "moc_ai_consent_sheet.cpp"
