/*
 * Builds the memory page from a composer that adds facts and rows that forget them. Both call the
 * notifier of memoriesProvider through runFor(), lock their controls meanwhile and unlock them on
 * failure. The SettingsListScreen base gets the provider, the texts, the composer and two
 * functions, one making a row and one refilling it. The composer paints the box behind its
 * transparent editor itself, so changes of focus, text or busy state have to ask it for a repaint.
 */
#include "features/settings/presentation/memory_screen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/async/fire_and_log.h"
#include "core/design/app_palette.h"
#include "core/network/describe_error.h"
#include "core/text/time_labels.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/run_for.h"
#include "core/widgets/theme_colors.h"
#include "core/widgets/vemba_loader.h"
#include "core/widgets/vemba_toast.h"
#include "core/widgets/widget_paint.h"
#include "features/settings/presentation/settings_lists.h"
#include "features/settings/presentation/widgets/settings_parts.h"

namespace vemba {

namespace {

constexpr int kComposerLines = 4;

// The composer's editor: wraps, grows from one line to four, Enter submits and Shift+Enter breaks the
// line.
class MemoryEditor : public QPlainTextEdit {
public:
  MemoryEditor(std::function<void()> onSubmit, QWidget* parent) : QPlainTextEdit(parent), onSubmit_(std::move(onSubmit)) {
    setFrameShape(QFrame::NoFrame);
    setFont(dmSans(15));
    // Tab moves on to the next control instead of typing a tab character.
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(QStringLiteral("background: transparent; border: none; padding: 0;"));
    document()->setDocumentMargin(2);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { fit(); });
    // No hint is set yet, so this gives one line; resizeEvent() fits again once there is a real
    // width.
    fit();
  }

protected:
  void keyPressEvent(QKeyEvent* event) override {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The event stops here, so a submitting Enter adds no line break. With Shift it goes on to the
    // base class, which inserts one.
    if (enter && !(event->modifiers() & Qt::ShiftModifier)) {
      event->accept();
      onSubmit_();
      return;
    }
    QPlainTextEdit::keyPressEvent(event);
  }
  void resizeEvent(QResizeEvent* event) override {
    QPlainTextEdit::resizeEvent(event);
    // A new width wraps the text differently, so the line count has to be taken again.
    fit();
  }

private:
  // As tall as its wrapped text (the hint's while empty), one to four lines.
  void fit() {
    const QFontMetrics metrics(font());
    int lines = 0;
    if (document()->isEmpty()) {
      // The document margin of 2 comes off on both sides, then 4 more: a viewport of 300 leaves
      // 292. The lower bound keeps the width positive before the first layout.
      const int room = std::max(1, viewport()->width() - 2 * int(document()->documentMargin()) - 4);
      // An empty document has a single line even when its hint wraps, so the hint is measured by
      // itself.
      lines = metrics.boundingRect(QRect(0, 0, room, 100000), Qt::TextWordWrap, placeholderText()).height() /
              std::max(1, metrics.lineSpacing());
    } else {
      // Counts wrapped lines, not paragraphs. A block that is not laid out yet can report 0 lines
      // and is taken as one.
      for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    }
    lines = std::clamp(lines, 1, kComposerLines);
    // With a line spacing of 20, three lines give 60 + 4 + 2 = 66. Ten lines are clamped to four
    // and give 86, and the rest scrolls.
    const int height = lines * metrics.lineSpacing() + 2 * int(document()->documentMargin()) + 2;
    // Setting a height causes another resizeEvent(), which calls fit() again; the comparison ends
    // that loop.
    if (height != this->height()) setFixedHeight(height);
  }

  std::function<void()> onSubmit_;
};

// A remembered fact: its text, when it was learned, and "Forget".
class MemoryTile : public QWidget {
public:
  MemoryTile(Container& container, const Memory& memory, QWidget* parent = nullptr) : QWidget(parent), container_(&container) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    text_ = new PaletteText(QString(), {dmSans(14), role(&AppPalette::ink), 1.4, 0}, this);
    when_ = new PaletteText(QString(), {dmSans(10), role(&AppPalette::muted), 1.2, 1}, this);
    texts->addWidget(text_);
    texts->addWidget(when_);
    row->addLayout(texts, 1);
    forget_ = new DeleteButton([this] { forget(); }, QStringLiteral("Forget"), this);
    row->addWidget(forget_, 0, Qt::AlignVCenter);
    // A new row is filled the same way as a reused one, so the two cannot drift apart.
    show(memory);
  }

  // Refills an existing row. It hides QWidget::show() for code holding a MemoryTile, and it must
  // replace id_ along with the labels, since forget() deletes by that id.
  void show(const Memory& memory) {
    id_ = memory.id;
    text_->setText(memory.text);
    when_->setText(shortTime(memory.createdAt));
    forget_->setObjectName(QStringLiteral("forget-") + memory.id);
    forget_->setAccessibleName(QStringLiteral("Forget: ") + memory.text);
  }

private:
  // At once, without asking; the row goes when the server took it.
  void forget() {
    // Disabled until the call fails, so a second click cannot send the delete twice. There is no
    // success handler: the row leaves with the list's next state.
    forget_->setEnabled(false);
    // The row may be destroyed before the server answers, and the button with it.
    QPointer<DeleteButton> button(forget_);
    runFor(this, container_->read(memoriesProvider.notifier())->delete_(id_), nullptr, [this, button](std::exception_ptr error) {
      if (button) button->setEnabled(true);
      showError(this, error);
    });
  }

  Container* container_;
  QString id_;
  PaletteText* text_;
  PaletteText* when_;
  DeleteButton* forget_;
};

}  // namespace

// --- MemoryComposer ---

MemoryComposer::MemoryComposer(Container& container, QWidget* parent) : QWidget(parent), container_(&container) {
  setObjectName(QStringLiteral("memory-composer"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* line = new QHBoxLayout;
  line->setSpacing(10);
  box_ = new QWidget(this);
  box_->setObjectName(QStringLiteral("memory-box"));
  auto* inner = new QVBoxLayout(box_);
  inner->setContentsMargins(18, 11, 14, 11);
  auto* field = new MemoryEditor([this] { submit(); }, box_);
  field->setObjectName(QStringLiteral("memory-field"));
  field->setPlaceholderText(QStringLiteral("Tell me something about you"));
  field->setAccessibleName(QStringLiteral("Tell me something about you"));
  field->setProperty("focusRing", QStringLiteral("own"));
  followPalette(field, {{QPalette::Text, role(&AppPalette::ink)}, {QPalette::PlaceholderText, role(&AppPalette::muted)}});
  // The editor draws its text on the viewport, a separate widget, so the colours are set there as
  // well.
  followPalette(field->viewport(),
                {{QPalette::Text, role(&AppPalette::ink)}, {QPalette::PlaceholderText, role(&AppPalette::muted)}});
  field_ = field;
  inner->addWidget(field_);
  line->addWidget(box_, 1, Qt::AlignTop);
  PillOptions pill;
  pill.expand = false;
  pill.height = 48;
  pill.padding = QMargins(22, 0, 22, 0);
  add_ = new InkPill(QStringLiteral("Add"), [this] { submit(); }, pill, this);
  add_->setObjectName(QStringLiteral("memory-add"));
  add_->setAccessibleName(QStringLiteral("Add"));
  // Fixes the width measured with the label, so the pill does not shrink when setBusy() blanks the
  // text.
  add_->setMinimumWidth(add_->sizeHint().width());
  // A child of the pill outside any layout; setBusy() positions it by hand.
  loader_ = new VembaLoader(20, role(&AppPalette::onPrimary), add_);
  loader_->hide();
  line->addWidget(add_, 0, Qt::AlignTop);
  column->addLayout(line);
  error_ = new PaletteText(QString(), {dmSans(12), role(&AppPalette::danger), 1.3, 0}, this);
  error_->setObjectName(QStringLiteral("memory-error"));
  error_->setContentsMargins(6, 6, 0, 0);
  error_->hide();
  column->addWidget(error_);
  // Typing clears the last error. The repaint is needed because the editor may have changed
  // height, and the box is painted by this widget.
  connect(field_, &QPlainTextEdit::textChanged, this, [this] {
    if (!error_->isHidden()) setError(QString());
    update();
  });
  // The focus border is drawn here, but a focus change in the field does not repaint its parent,
  // so the filter asks for it.
  field_->installEventFilter(this);
}

bool MemoryComposer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) update();
  return QWidget::eventFilter(watched, event);
}

QString MemoryComposer::text() const { return field_->toPlainText(); }

void MemoryComposer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppPalette& palette = AppPalette::of(this);
  // The inset is half the widest pen, 1.5, so the focused border stays within the box.
  const QRectF r = QRectF(box_->geometry()).adjusted(0.75, 0.75, -0.75, -0.75);
  // A box 44 high is 42.5 after the inset and gets a radius of 21.25, a full pill. From 48 upwards
  // after the inset the radius stays at 24.
  const qreal radius = std::min<qreal>(r.height() / 2, 24);
  const bool focused = field_->hasFocus();
  p.setPen(QPen(focused ? palette.ink : palette.hairline, focused ? 1.5 : 1));
  p.setBrush(field_->isEnabled() ? palette.secondary : withAlpha(palette.secondary, 0.6));
  p.drawRoundedRect(r, radius, radius);
}

void MemoryComposer::setBusy(bool busy) {
  busy_ = busy;
  field_->setEnabled(!busy);
  add_->setEnabled(!busy);
  add_->setText(busy ? QString() : QStringLiteral("Add"));
  add_->setAccessibleName(busy ? QStringLiteral("Adding") : QStringLiteral("Add"));
  loader_->setVisible(busy);
  if (busy) {
    const QSize size = loader_->sizeHint();
    // Centres the loader: in a pill of 80 by 48, a loader of 20 by 20 lands at 30, 14.
    loader_->setGeometry((add_->width() - size.width()) / 2, (add_->height() - size.height()) / 2, size.width(), size.height());
  }
  update();
}

void MemoryComposer::setError(const QString& error) {
  error_->setText(error);
  // Hidden while empty, so the label takes no room in the column.
  error_->setVisible(!error.isEmpty());
}

void MemoryComposer::submit() {
  const QString text = field_->toPlainText().trimmed();
  // Enter in the field arrives here without passing the button, so the busy state is checked as
  // well. Text of nothing but spaces or line breaks is ignored.
  if (text.isEmpty() || busy_) return;
  setError(QString());
  setBusy(true);
  // The reply may come after the composer is gone, so both handlers test this pointer first.
  QPointer<MemoryComposer> self(this);
  runFor(this, container_->read(memoriesProvider.notifier())->add(text),
         [self](const Memory&) {
           if (!self) return;
           // Clearing happens on success alone; after a failure the text stays for another try. It
           // also fires textChanged, which shrinks the editor again.
           self->field_->clear();
           self->setBusy(false);
         },
         [self](std::exception_ptr error) {
           if (!self) return;
           self->setBusy(false);
           self->setError(describeError(error));
         });
}

// --- MemoryScreen ---

namespace {

SettingsListFrame::Texts memoryTexts() {
  return SettingsListFrame::Texts::fixed(
      QStringLiteral("Memory"), QStringLiteral("What Vemba knows about you. Add things, remove what's wrong."),
      VembaPose::remembering, QStringLiteral("Nothing remembered yet"),
      QStringLiteral("Tell Vemba something about you, like \"I prefer aisle seats\"."));
}

}  // namespace

// The composer is created inside the base's arguments, before members exist, so composer_ is
// looked up among the children once the base is built. That relies on the base having placed it in
// this widget's tree.
MemoryScreen::MemoryScreen(Container& container, QWidget* parent)
    : SettingsListScreen<Memory>(container, memoriesProvider, memoryTexts(), new MemoryComposer(container),
                                 {[&container](const Memory& m) -> QWidget* { return new SettingsTile(new MemoryTile(container, m)); },
                                  [](QWidget* view, const Memory& m) {
                                    // The casts hold because the function above makes rows as a
                                    // MemoryTile inside a SettingsTile; change the two together.
                                    static_cast<MemoryTile*>(static_cast<SettingsTile*>(view)->child())->show(m);
                                  }},
                                 parent),
      composer_(findChild<MemoryComposer*>()) {
  setObjectName(QStringLiteral("memory-screen"));
  start();
}

}  // namespace vemba
#include "moc_memory_screen.cpp"
