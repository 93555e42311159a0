#include "features/calls/presentation/call_row.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/ui/accessibility.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/widget_paint.h"
#include "features/calls/domain/call_words.h"
#include "features/calls/presentation/call_views.h"

namespace vemba {

namespace {

const QString kBannerTitle = QStringLiteral("Let Vemba answer calls for you");
const QString kBannerLine = QStringLiteral(
    "Vemba introduces itself as your assistant, takes a message and tells you what matters. Set it up →");

bool activates(const QKeyEvent* event) { return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter; }

// The row's parts take no clicks: the row does.
template <class W>
W* passive(W* widget) {
  widget->setAttribute(Qt::WA_TransparentForMouseEvents);
  return widget;
}

}  // namespace

CallRow::CallRow(const PhoneCall& call, const QDateTime& now, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent), call_(call) {
  setObjectName(rowKey(call.id));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
    if (onTap) onTap();
  });
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 14, 16, 14);
  row->setSpacing(12);
  row->addWidget(passive(new CallBadge(call, 40, this)), 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setSpacing(0);
  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  auto* title = passive(new PaletteText(callTitle(call), {dmSans(16, 500), role(&AppPalette::ink), 1.3, 1}, this));
  title->setObjectName(QStringLiteral("call-row-title"));
  title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  top->addWidget(title, 1);
  auto* when = passive(new PaletteText(callWhen(call.startedAt, now), {dmSans(12), role(&AppPalette::muted), 1.3, 1}, this));
  when->setObjectName(QStringLiteral("call-row-when"));
  top->addWidget(when, 0, Qt::AlignVCenter);
  column->addLayout(top);
  column->addSpacing(3);
  auto* line = passive(new PaletteText(callLine(call), {dmSans(13), role(&AppPalette::muted), 1.4, 2}, this));
  line->setObjectName(QStringLiteral("call-row-line"));
  column->addWidget(line);
  column->addSpacing(8);
  auto* tags = passive(new QWidget(this));
  auto* flow = new FlowLayout(tags, 6, 6);
  flow->setContentsMargins(0, 0, 0, 0);
  const CallPhase phase = call.phase();
  if (phase != CallPhase::done) flow->addWidget(new CallTag(callState(call), !call.finished(), phase == CallPhase::failed, tags));
  flow->addWidget(new CallTag(call.direction == CallDirection::inbound ? QStringLiteral("Answered by Vemba")
                                                                        : QStringLiteral("Called by Vemba"),
                              false, false, tags));
  if (call.durationSeconds && *call.durationSeconds > 0)
    flow->addWidget(new CallTag(formatCallLength(*call.durationSeconds), false, false, tags));
  column->addWidget(tags);
  row->addLayout(column, 1);

  QStringList spoken{callTitle(call), callWhen(call.startedAt, now), callLine(call)};
  for (const QString& tag : this->tags())
    if (!spoken.contains(tag)) spoken << tag;
  setAccessibleRole(this, QAccessible::Button, spoken.join(QStringLiteral(", ")));
}

QStringList CallRow::tags() const {
  QStringList labels;
  for (const CallTag* tag : findChildren<CallTag*>()) labels << tag->label();
  return labels;
}

void CallRow::keyPressEvent(QKeyEvent* event) {
  if (activates(event)) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void CallRow::paintEvent(QPaintEvent*) {
  if (!underMouse()) return;
  QPainter painter(this);
  painter.fillRect(rect(), withAlpha(AppPalette::of(this).ink, 0.03));
}

CallsSetupBanner::CallsSetupBanner(std::function<void()> onTap, QWidget* parent) : QAbstractButton(parent) {
  setObjectName(QStringLiteral("calls-setup"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_TranslucentBackground);
  setProperty("focusRingRadius", 22);
  connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
    if (onTap) onTap();
  });
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 14, 16, 14);
  column->setSpacing(4);
  column->addWidget(passive(new PaletteText(kBannerTitle, {dmSans(15, 500), role(&AppPalette::ink), 1.3, 0}, this)));
  column->addWidget(passive(new PaletteText(kBannerLine, {dmSans(13), role(&AppPalette::muted), 1.45, 0}, this)));
  setAccessibleRole(this, QAccessible::Button, kBannerTitle + QStringLiteral(". ") + kBannerLine);
}

QSize CallsSetupBanner::sizeHint() const { return QSize(360, heightForWidth(360)); }

int CallsSetupBanner::heightForWidth(int width) const { return layout()->heightForWidth(width); }

void CallsSetupBanner::keyPressEvent(QKeyEvent* event) {
  if (activates(event)) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void CallsSetupBanner::paintEvent(QPaintEvent*) {
  const AppPalette& palette = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  paintOutlinedBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 22,
                   underMouse() ? palette.card.darker(103) : palette.card, palette.hairline);
}

CallQuestionBubble::CallQuestionBubble(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("call-mode-question"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(16, 12, 16, 12);
  auto* text = new PaletteText(QStringLiteral("Who would you like me to call, and what should I say?"),
                               {dmSans(15), role(&AppPalette::onSecondary), 1.45, 0}, this);
  text->setObjectName(QStringLiteral("call-mode-question-text"));
  box->addWidget(text);
  setAccessibleRole(this, QAccessible::StaticText, text->text());
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

QString CallQuestionBubble::text() const { return findChild<PaletteText*>()->text(); }

void CallQuestionBubble::paintEvent(QPaintEvent*) {
  const AppPalette& palette = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  paintOutlinedBox(p, QRectF(rect()), 20, palette.secondary, palette.secondary);
}

}  // namespace vemba
#include "moc_call_row.cpp"
