/*
 * Shows a sheet where the user describes something happening, starts a chat from that text, and
 * hands the new conversation's id to whoever opened the sheet. Typing and tapping an example both
 * change the field, and that reruns refreshAsk, which decides with busy_ whether the button can be
 * pressed. A successful start closes the enclosing modal route with the id as a QString.
 * showAddToDaySheet waits for that value, and a route closed with anything else gives no result.
 */
#include "features/daymap/presentation/add_to_day_sheet.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QUuid>
#include <QVBoxLayout>

#include "core/async/fire_and_log.h"
#include "core/ui/modal_route.h"
#include "core/widgets/color_role.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/icon_tap.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/theme_colors.h"
#include "core/widgets/vemba_mascot.h"
#include "core/widgets/vemba_toast.h"
#include "features/conversations/data/conversations_api.h"
#include "features/conversations/presentation/conversations_notifier.h"

namespace vemba {

namespace {

// Built on the first call and kept until the program ends, so the returned reference stays valid.
const QStringList& examples() {
  static const QStringList list{QStringLiteral("Dinner with Kabir tomorrow at 8 PM"), QStringLiteral("Dentist Tuesday afternoon"),
                                QStringLiteral("Gym sometime tomorrow morning")};
  return list;
}

// The panel around the field: page background, hairline, corners of 24.
class FieldPanel : public QWidget {
public:
  explicit FieldPanel(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TranslucentBackground); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& p = AppPalette::of(this);
    painter.setPen(QPen(p.hairline, 1));
    painter.setBrush(p.background);
    // A pen 1 wide is centred on its path, so without the half-pixel inset the outer half of the
    // line would be clipped at the widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 24, 24);
  }
};

// One example: a stadium with a hairline outline.
class ExampleChip : public QAbstractButton {
public:
  ExampleChip(const QString& text, std::function<void()> onTap, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setProperty("focusRingRadius", 999);
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
  }
  QSize sizeHint() const override {
    const QFontMetrics fm(dmSans(13));
    // Leaves 14 at each side and 8 above and below the centred text: a text 100 wide and 17 high
    // gives 128 × 33.
    return QSize(fm.horizontalAdvance(text()) + 28, fm.height() + 16);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& p = AppPalette::of(this);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(p.hairline, 1));
    painter.setBrush(underMouse() ? p.secondary : Qt::transparent);
    // Half the height as radius makes both ends semicircles: a chip 33 high has a box of 32 and a
    // radius of 16.
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.setFont(dmSans(13));
    painter.setPen(p.ink);
    painter.drawText(rect(), Qt::AlignCenter, text());
  }
};

}  // namespace

AddToDaySheet::AddToDaySheet(Container& container, QWidget* parent) : QWidget(parent), container_(&container) {
  setObjectName(QStringLiteral("add-to-day-sheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* top = new QHBoxLayout;
  top->setSpacing(12);
  top->addWidget(new VembaMascot(VembaPose::hero, 52, false, this), 0, Qt::AlignVCenter);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  titles->addWidget(new PaletteText(QStringLiteral("Tell Vemba"), {dmSans(22, 600, -0.3), role(&AppPalette::ink), 1.2, 1}, this));
  titles->addWidget(new PaletteText(QStringLiteral("What's happening?"), {dmSans(14), role(&AppPalette::muted), 1.3, 1}, this));
  top->addLayout(titles, 1);
  QPointer<AddToDaySheet> self(this);
  auto* close = new IconTap(QStringLiteral("close"), QStringLiteral("Close"), [self] {
    // The empty QVariant is not a QString, so showAddToDaySheet reads this close as no result.
    if (ModalRoute* route = self ? ModalRoute::of(self) : nullptr) route->close(QVariant());
  }, this);
  close->setObjectName(QStringLiteral("day-add-close"));
  top->addWidget(close, 0, Qt::AlignTop);
  column->addLayout(top);
  column->addSpacing(18);
  auto* panel = new FieldPanel(this);
  auto* panelColumn = new QVBoxLayout(panel);
  panelColumn->setContentsMargins(18, 14, 18, 14);
  field_ = new QPlainTextEdit(panel);
  field_->setObjectName(QStringLiteral("day-add-ask-field"));
  field_->setAccessibleName(QStringLiteral("What's happening?"));
  field_->setPlaceholderText(QStringLiteral("Dinner with Kabir tomorrow at 8\u2026"));
  field_->setFrameShape(QFrame::NoFrame);
  field_->document()->setDocumentMargin(0);
  // Tab moves to the next control instead of typing a tab character into the text.
  field_->setTabChangesFocus(true);
  field_->setFont(dmSans(16));
  field_->setStyleSheet(QStringLiteral("QPlainTextEdit { border: none; background: transparent; }"));
  field_->viewport()->setAutoFillBackground(false);
  followPalette(field_, {{QPalette::Text, role(&AppPalette::ink)}, {QPalette::PlaceholderText, role(&AppPalette::muted)}});
  const int line = QFontMetrics(field_->font()).lineSpacing();
  // Three to five lines plus 8: with a line spacing of 21 the field is 71 to 113 high, and longer
  // text scrolls inside it.
  field_->setMinimumHeight(3 * line + 8);
  field_->setMaximumHeight(5 * line + 8);
  field_->setProperty("focusRing", QStringLiteral("own"));
  panelColumn->addWidget(field_);
  column->addWidget(panel);
  // refreshAsk uses ask_, which is still null here, so nothing may change the field's text until
  // the button is made below.
  connect(field_, &QPlainTextEdit::textChanged, this, [this] { refreshAsk(); });
  column->addSpacing(14);
  auto* chips = new QWidget(this);
  auto* flow = new FlowLayout(chips, 8, 8);
  for (qsizetype i = 0; i < examples().size(); ++i) {
    const QString example = examples()[i];
    // The example is captured by value because the loop's variable is gone by the time of a tap. A
    // tap only fills the field; the user still has to press the button.
    auto* chip = new ExampleChip(example, [this, example] { setText(example); }, chips);
    chip->setObjectName(QStringLiteral("day-add-example-") + QString::number(i));
    flow->addWidget(chip);
  }
  column->addWidget(chips);
  column->addSpacing(18);
  PillOptions pill;
  pill.icon = QStringLiteral("auto_awesome");
  ask_ = new InkPill(QStringLiteral("Understand this"), [this] { askVemba(); }, pill, this);
  ask_->setObjectName(QStringLiteral("day-add-ask"));
  column->addWidget(ask_);
  // No textChanged has fired yet, so this call is what disables the button for the empty field.
  refreshAsk();
}

void AddToDaySheet::focusField() { field_->setFocus(Qt::OtherFocusReason); }

QString AddToDaySheet::text() const { return field_->toPlainText(); }

// Replaces all of the text and the undo history with it; the textChanged this fires updates the
// button.
void AddToDaySheet::setText(const QString& text) {
  field_->setPlainText(text);
  QTextCursor cursor = field_->textCursor();
  cursor.movePosition(QTextCursor::End);
  // textCursor() returns a copy, so the move to the end takes effect only once the cursor is set
  // back. Typing then continues after the phrase.
  field_->setTextCursor(cursor);
  field_->setFocus();
}

// Text of spaces alone trims to nothing and leaves the button disabled.
void AddToDaySheet::refreshAsk() { ask_->setEnabled(!busy_ && !text().trimmed().isEmpty()); }

void AddToDaySheet::askVemba() {
  const QString text = this->text().trimmed();
  if (text.isEmpty() || busy_) return;
  busy_ = true;
  refreshAsk();
  QPointer<AddToDaySheet> self(this);
  // The lambda captures nothing and takes what it needs as parameters, because a coroutine copies
  // its parameters into its own frame. Captures would die with the lambda when askVemba returns,
  // while the request is still waiting.
  auto run = [](QPointer<AddToDaySheet> self, Container* container, QString text) -> QCoro::Task<> {
    // Taken before the wait: the chat joins the list even when the sheet was dismissed meanwhile.
    std::shared_ptr<ConversationsApi> api = container->read(conversationsApiProvider);
    std::shared_ptr<ConversationsNotifier> list = container->read(conversationsProvider.notifier());
    try {
      // Each attempt gets a fresh UUID, so trying again after a failure does not reuse the earlier
      // one.
      QCoro::Task<NewChat> starting = api->chat(text, QUuid::createUuid().toString(QUuid::WithoutBraces));
      const NewChat chat = co_await std::move(starting);
      list->upsert(chat.conversation);
      // busy_ stays true after a success, so no second chat can start from this sheet while it
      // closes.
      if (ModalRoute* route = self ? ModalRoute::of(self) : nullptr) route->close(QVariant(chat.conversation.id));
    } catch (...) {
      // With the sheet gone there is no button to enable again and nowhere to show the error.
      if (!self) co_return;
      self->busy_ = false;
      self->refreshAsk();
      showError(self, std::current_exception());
    }
  };
  fireAndLog(run(self, container_, text), QStringLiteral("add to day"));
}

// The shared pointer carries the sheet out of the builder, and the null test covers a builder that
// has not run. Focusing the field and hiding the frame's button have to come before the co_await,
// which resumes only when the sheet has closed.
QCoro::Task<std::optional<AddToDayResult>> showAddToDaySheet(const QWidget* context, Container* container) {
  auto made = std::make_shared<QPointer<AddToDaySheet>>();
  QCoro::Task<std::optional<QVariant>> shown = showVembaSheet(context, [container, made]() -> QWidget* {
    auto* sheet = new AddToDaySheet(*container);
    *made = sheet;
    return sheet;
  }, false);
  // Focused once it shows: a field focused while the sheet was made loses it to the sheet's frame.
  if (*made) (*made)->focusField();
  // The sheet's own row has the close button: the frame's would be a second one.
  for (QWidget* up = made->data(); up; up = up->parentWidget())
    if (auto* frame = qobject_cast<VembaSheet*>(up)) {
      if (auto* close = frame->findChild<QWidget*>(QStringLiteral("sheet-close"))) close->hide();
      break;
    }
  const std::optional<QVariant> result = co_await std::move(shown);
  // A dismissed sheet gives either no value or a QVariant of another type; only a QString is taken
  // as a conversation id.
  if (!result || result->typeId() != QMetaType::QString) co_return std::nullopt;
  co_return AddToDayResult{result->toString()};
}

}  // namespace vemba
