/*
 * Draws the message composer and runs its states: a text field that grows with its lines, a round
 * button that is mic or send, optional attachments, and a recording pill that takes the field's
 * place while the user speaks. Changes go through scheduleRebuild(), and rebuild() derives the
 * button, status line, gaps and visible page from the dictation state, the drafts and the text.
 * The dictation notifier is shared with other controls, so own_ says whether the running dictation
 * belongs here, and stopping or cancelling checks that first. Coroutines hold a QPointer to the
 * composer, which can be destroyed while they wait.
 */
#include "features/composer/presentation/thread_composer.h"

#include <QBuffer>
#include <QImage>
#include <QMimeData>

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMimeData>
#include <QPainter>
#include <QShortcut>
#include <QStackedLayout>
#include <QTextBlock>
#include <QVBoxLayout>
#include <QtMath>

#include "core/async/fire_and_log.h"
#include "core/async/scheduler.h"
#include "core/design/app_palette.h"
#include "core/design/text_style.h"
#include "core/network/connection_supervisor.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/shadow_halo.h"
#include "core/widgets/theme_colors.h"
#include "core/widgets/vemba_toast.h"
#include "features/composer/presentation/composer_prefill.h"
#include "features/contacts/domain/phone_contacts.h"
#include "features/contacts/presentation/contact_picker.h"
#include "features/dictation/presentation/dictation_providers.h"
#include "features/dictation/presentation/widgets/composer_action_button.h"
#include "features/dictation/presentation/widgets/mic_or_send.h"
#include "features/dictation/presentation/widgets/recording_pill.h"
#include "features/media/domain/media_rules.h"

namespace vemba {

namespace {

constexpr int kRowHeight = 58;

// The panel: a rounded card with a hairline edge.
class ComposerPanel : public QWidget {
public:
  explicit ComposerPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("composer-panel"));
    setMinimumHeight(68);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& p = AppPalette::of(this);
    painter.setPen(QPen(p.hairline, 1));
    painter.setBrush(p.card);
    // A 1 px pen is centred on its path, so the half-pixel inset keeps the whole stroke inside the
    // widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 28, 28);
  }
};

// A fixed gap in the row; one that comes and goes is set to no width.
QSpacerItem* horizontalGap(int width) { return new QSpacerItem(width, 1, QSizePolicy::Fixed, QSizePolicy::Fixed); }

}  // namespace

// ---- field

ComposerField::ComposerField(QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName(QStringLiteral("composer-field"));
  const TextStyle style = TextStyle().withSize(15).withHeight(1.375);
  setFont(style.font());
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTabChangesFocus(true);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // heightForLines() counts only lines, spare pixels and padding; a document margin would make the
  // text taller than that sum and let it scroll.
  document()->setDocumentMargin(0);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Borderless on the panel's card; the hint in the muted colour at 80 %, the text in ink, both following
  // the theme. The app's sheet pads and sizes every text edit: this one is padded by fit() alone.
  setStyleSheet(
      QStringLiteral("QPlainTextEdit { background: transparent; border: none; padding: 0px; font-size: %1px; }")
          .arg(qRound(style.size)));
  followPalette(this, {{QPalette::Text, role(&AppPalette::ink)},
                       {QPalette::PlaceholderText, roleWithAlpha(&AppPalette::muted, 0.8)}});
  connect(this, &QPlainTextEdit::textChanged, this, [this] { fit(); });
  // Wrapped lines are known only once the document is laid out at the field's width.
  connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] { fit(); });
  fit();
}

int ComposerField::lineHeight() const {
  // The height of a line as the field lays it out (the font's own spacing: the plain-text layout
  // knows no line-height rule).
  const QTextBlock first = document()->firstBlock();
  if (auto* layout = qobject_cast<QPlainTextDocumentLayout*>(document()->documentLayout())) {
    const QRectF box = layout->blockBoundingRect(first);
    const int lines = first.layout() ? first.layout()->lineCount() : 0;
    // The block's height is shared among its wrapped lines and rounded up, so the field is not cut
    // short: 61 px over three lines gives 21.
    if (lines > 0 && box.height() > 0) return qCeil(box.height() / lines);
  }
  // Reached when the first block has no laid-out lines or no height yet.
  return QFontMetrics(document()->defaultFont()).height();
}

int ComposerField::heightForLines(int lines) const {
  const int shown = std::clamp(lines, 1, kMaxLines);
  return shown * lineHeight() + kSpare + padding() + bottomPadding();
}

int ComposerField::padding() const {
  // One line fills the 58-high row: the padding is what is left around it.
  return qMax(0, (kRowHeight - lineHeight() - kSpare) / 2);
}

// Takes the pixel that the halving in padding() drops: a 21 px line leaves 35, split into 17 above
// and 18 below, and the field still measures 58.
int ComposerField::bottomPadding() const { return qMax(0, kRowHeight - lineHeight() - kSpare - padding()); }

// Counts wrapped lines over all blocks, an empty block as one. The count is not clamped, because
// fit() must tell five lines from more.
int ComposerField::shownLines() const {
  auto* layout = qobject_cast<QPlainTextDocumentLayout*>(document()->documentLayout());
  int lines = 0;
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
    // Lays out a block the edit has not reached yet, so wrapped lines count before they are shown.
    if (layout && b.layout() && b.layout()->lineCount() == 0) layout->blockBoundingRect(b);
    lines += qMax(1, b.layout() ? b.layout()->lineCount() : 1);
  }
  return qMax(1, lines);
}

QSize ComposerField::sizeHint() const {
  return QSize(QPlainTextEdit::sizeHint().width(), heightForLines(shownLines()));
}

QSize ComposerField::minimumSizeHint() const {
  return QSize(QPlainTextEdit::minimumSizeHint().width(), heightForLines(1));
}

// Brings margins, height and scroll bar in line with the text. It runs on text changes, layout
// changes and resizes, so it must settle when called again with nothing new.
void ComposerField::fit() {
  const int lines = shownLines();
  setVerticalScrollBarPolicy(lines > kMaxLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  const int height = heightForLines(lines);
  setViewportMargins(0, padding(), 0, bottomPadding());
  // setFixedHeight() leads to a resize event, which calls fit() again; the comparison ends that
  // loop once the height is right.
  if (height != this->height()) {
    setFixedHeight(height);
    updateGeometry();
  }
  // Past five lines the height stops growing, so the view has to scroll to keep the cursor in
  // sight.
  if (lines > kMaxLines) ensureCursorVisible();
}

// A new width changes both where the lines wrap and how much of the hint fits.
void ComposerField::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  fit();
  fitHint();
}

void ComposerField::setHint(const QString& hint) {
  hint_ = hint;
  // The field is named by what it asks for.
  setAccessibleName(hint);
  setAccessibleDescription(hint);
  fitHint();
}

// Cuts from hint_, not from the placeholder shown now, so a field that gets wider shows the full
// hint again.
void ComposerField::fitHint() {
  // The edit wraps its placeholder, and a one-line field would show half of the second line.
  const int room = viewport()->width() - 2 * int(document()->documentMargin()) - cursorWidth() - 2;
  // Before the field has a usable width there is no room to measure; the whole hint stays until a
  // resize calls this again.
  const QString shown = room > 0 ? fontMetrics().elidedText(hint_, Qt::ElideRight, room) : hint_;
  if (shown != placeholderText()) setPlaceholderText(shown);
}

// Local files come before picture data: once a local path is found, the image is not looked at.
// URLs that are not local files are skipped, so a web link alone gives an empty list and the
// caller treats it as text.
QList<PickedImage> ComposerField::filesIn(const QMimeData* data) {
  QList<PickedImage> files;
  if (!data) return files;
  QStringList paths;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  // The cap is one above the attachment limit, which keeps a drop that is over the limit
  // distinguishable from one that just fills it.
  if (!paths.isEmpty()) return readPicked(paths, MediaRules::kMaxAttachments + 1);
  if (data->hasImage()) {
    const QImage image = qvariant_cast<QImage>(data->imageData());
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // A null image or a failed encoding adds nothing, so the paste falls through to the base
    // class.
    if (!image.isNull() && image.save(&buffer, "PNG")) files.append({QStringLiteral("pasted.png"), png});
  }
  return files;
}

// Says yes to web URLs too; insertFromMimeData() makes the finer choice and passes them to the
// base class when no file comes out of them.
bool ComposerField::canInsertFromMimeData(const QMimeData* source) const {
  if (acceptsFiles_ && source && (source->hasImage() || source->hasUrls())) return true;
  return QPlainTextEdit::canInsertFromMimeData(source);
}

void ComposerField::insertFromMimeData(const QMimeData* source) {
  if (acceptsFiles_) {
    QList<PickedImage> files = filesIn(source);
    // Files win over any text in the same paste or drop: the text is not inserted as well.
    if (!files.isEmpty()) {
      emit filesGiven(std::move(files));
      return;
    }
  }
  QPlainTextEdit::insertFromMimeData(source);
}

// Return and the keypad's Enter are treated alike. Without Shift the key is used up here even if
// the composer then declines to send, so it does not add a line.
void ComposerField::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && !(event->modifiers() & Qt::ShiftModifier)) {
    event->accept();
    emit submitted();
    return;
  }
  if (enter) {
    insertPlainText(QStringLiteral("\n"));
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

// ---- composer

ThreadComposer::ThreadComposer(Container& container, ComposerSetup setup, QWidget* parent)
    : QWidget(parent), options_(std::move(setup)), watcher_(this, [this] { rebuild(); }, &container) {
  setObjectName(QStringLiteral("thread-composer"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 8, 20, 16);
  column->setSpacing(0);
  column->addSpacing(4);
  above_ = new ComposerAboveLine(QString(), false, this);
  column->addWidget(above_);
  column->addSpacing(8);

  panel_ = new ComposerPanel(this);
  ShadowHalo::attach(panel_, 28, &AppPalette::floatingShadow);
  auto* inner = new QVBoxLayout(panel_);
  inner->setContentsMargins(6, 4, 4, 4);
  inner->setSpacing(0);
  column->addWidget(panel_);

  row_ = new QHBoxLayout();
  row_->setSpacing(0);
  row_->setContentsMargins(0, 0, 0, 0);
  inner->addLayout(row_);
  // rebuild() changes the width of this gap and the others kept in members, so they stay in the
  // row for good instead of being added and removed.
  leadGap_ = horizontalGap(16);
  row_->addItem(leadGap_);
  QHBoxLayout* row = row_;
  auto* mainBox = new QWidget(panel_);
  mainBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
  // The field and the recording pill are pages of one stack, so swapping them leaves the rest of
  // the row in place.
  main_ = new QStackedLayout(mainBox);
  field_ = new ComposerField(mainBox);
  field_->setHint(options_.hint);
  main_->addWidget(field_);
  row->addWidget(mainBox, 1, Qt::AlignBottom);
  row->addItem(horizontalGap(8));
  action_ = new ComposerActionButton(ComposerAction::mic, nullptr, options_.enabled, false, panel_);
  row->addWidget(action_, 0, Qt::AlignBottom);
  callGap_ = horizontalGap(6);
  row->addItem(callGap_);
  call_ = new ComposerCallButton([this] { emit callTapped(); }, options_.enabled, panel_);
  call_->setObjectName(QStringLiteral("composer-call"));
  row->addWidget(call_, 0, Qt::AlignBottom);
  connect(call_, &QAbstractButton::clicked, this, [this] {
    // The user chose a mode: the field is where they go on.
    field_->setFocus();
  });

  connect(field_, &QPlainTextEdit::textChanged, this, [this] { scheduleRebuild(); });
  // The button also offers send during this composer's own recording, so mine() keeps Enter from
  // acting then. The button is only as fresh as the last rebuild; send() checks the text and the
  // state again.
  connect(field_, &ComposerField::submitted, this, [this] {
    // Enter acts like the round button when it offers send.
    if (action_->action() == ComposerAction::send && action_->tapsEnabled() && !mine()) send();
  });

  // Works wherever the focus is in the window, and rebuild() enables it only while this composer
  // owns a dictation, so Escape is otherwise free for other uses.
  escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape_->setContext(Qt::WindowShortcut);
  escape_->setEnabled(false);
  connect(escape_, &QShortcut::activated, this, [this] { cancel(false); });
  dictation_ = watcher_.read(dictationProvider.notifier());
  own_ = DictationOwnership(dictation_);
  if (options_.attachments) {
    if (ComposerAttachmentsFactory make = watcher_.read(composerAttachmentsProvider))
      attachments_ = make(options_.conversationId);
  }
  // attachments_ stays null when the setup does not ask for attachments or the factory is missing;
  // the other methods test for that.
  if (attachments_) {
    connect(attachments_.get(), &ComposerAttachments::changed, this, [this] { scheduleRebuild(); });
    field_->setAcceptsFiles(true);
    connect(field_, &ComposerField::filesGiven, this, [this](QList<PickedImage> files) {
      if (!attachments_ || !options_.enabled) return;
      if (std::optional<QString> error = attachments_->add(std::move(files))) VembaToast::error(this, *error);
    });

    auto* box = new QWidget(panel_);
    // The box has the height of one row and sits at the bottom, so the button stays beside the
    // last line as the field grows.
    box->setFixedHeight(kRowHeight);
    auto* centre = new QVBoxLayout(box);
    centre->setContentsMargins(0, 0, 0, 0);
    attach_ =
        new ComposerAttachButton([this](AttachSource s) { attach(s); }, options_.enabled, /*allowContact=*/true, box);
    attach_->setObjectName(QStringLiteral("composer-attach"));
    attach_->setCameraProbe([this] {
      try {
        return attachments_ && attachments_->canTakePhoto();
      } catch (...) {
        return false;  // no picker to ask: the sheet opens without the camera row
      }
    });
    centre->addWidget(attach_, 0, Qt::AlignCenter);
    // Index 0 is leadGap_, so the row begins with lead gap, attach box, attach gap, field. Another
    // item put in front would shift both indexes.
    row_->insertWidget(1, box, 0, Qt::AlignBottom);
    attachGap_ = horizontalGap(4);
    row_->insertItem(2, attachGap_);
  }
  lifecycle_ = watcher_.read(appLifecycleProvider)->changes().listen([this](const AppLifecycleState& s) {
    lifecycleChanged(s);
  });

  if (options_.takesPrefill) {
    watcher_.listen(composerPrefillProvider, [this](const std::optional<QString>& text) { prefill(text); });
    // What was waiting before the composer appeared, once it is on screen.
    QPointer<ThreadComposer> self(this);
    Scheduler::microtask([self] {
      if (self) self->prefill(self->watcher_.read(composerPrefillProvider));
    });
  }
  // Passes the flag to the controls, so it has to come after they are made.
  setEnabledFlag(options_.enabled);
  watcher_.rebuildNow();
}

ThreadComposer::~ThreadComposer() {
  // The composer never leaves its dictation running behind it; one started elsewhere is left alone.
  if (own_.mine()) {
    // The task runs after the composer is gone, so it carries its own copies of the notifier
    // pointer and the token instead of touching members.
    Scheduler::microtask(
        [d = dictation_, t = own_.token()] { fireAndLog(d->cancel(t, true), QStringLiteral("[dictation] cancel failed")); });
  }
}

void ThreadComposer::scheduleRebuild() { watcher_.scheduleRebuild(); }


bool ThreadComposer::mine() const { return own_.mine(); }
bool ThreadComposer::hasDrafts() const { return attachments_ && !attachments_->drafts().isEmpty(); }

void ThreadComposer::setHint(const QString& hint) {
  options_.hint = hint;
  field_->setHint(hint);
}

// The note is the last choice in aboveLineFor(), so it needs a rebuild and cannot be written
// straight to the status line.
void ThreadComposer::setNote(std::optional<QString> note) {
  options_.note = std::move(note);
  scheduleRebuild();
}

// The round button is not touched here; rebuild() reads options_.enabled for it. A recording under
// way can still be stopped after the composer is disabled.
void ThreadComposer::setEnabledFlag(bool enabled) {
  options_.enabled = enabled;
  field_->setEnabled(enabled);
  if (attach_) attach_->setEnabled(enabled);
  call_->setTapsEnabled(enabled);
  scheduleRebuild();
}

void ThreadComposer::setCallOffered(bool offered) {
  callOffered_ = offered;
  scheduleRebuild();
}

// The order is the rule: a notice beats the dictation, the dictation beats the drafts, and the
// drafts beat the note. Transcribing gives an empty line on purpose of its own branch, so neither
// drafts nor note show through.
QString ThreadComposer::aboveLineFor(const std::optional<QString>& notice, const DictationState& state,
                                     const QList<DraftAttachment>& drafts, bool fieldBlank,
                                     const std::optional<QString>& note) {
  if (notice) return *notice;
  if (state.phase == DictationPhase::starting && state.slowStart) return QStringLiteral("Getting the mic ready…");
  if (state.phase == DictationPhase::recording) return QStringLiteral("Listening");
  if (state.phase == DictationPhase::transcribing) return QString();
  if (!drafts.isEmpty()) {
    // Failed drafts are looked for first, in a loop of their own: with one file uploading and a
    // later one failed, the line shows the failure.
    for (const DraftAttachment& d : drafts) {
      if (d.status == AttachmentStatus::failed)
        return d.error && !d.error->isEmpty() ? *d.error
                                              : QStringLiteral("That file didn't upload. Tap it to try again.");
    }
    for (const DraftAttachment& d : drafts) {
      if (d.status == AttachmentStatus::uploading) return QStringLiteral("Uploading your file…");
    }
    if (fieldBlank) return QStringLiteral("Add a few words to send with your file.");
  }
  return note ? *note : QStringLiteral("Tap the mic and talk.");
}

void ThreadComposer::rebuild() {
  // Watching, unlike the plain reads elsewhere, makes each change of the dictation state bring the
  // composer back here.
  const DictationState global = watcher_.watch(dictationProvider);
  const bool own = mine();
  const std::optional<QString> notice = own_.follow(global);
  // Another control's dictation is not shown here: this composer reads it as idle.
  const DictationState state = own ? global : DictationState::idle();

  const bool speaking =
      own && (global.phase == DictationPhase::recording || global.phase == DictationPhase::transcribing);
  const QList<DraftAttachment> drafts = attachments_ ? attachments_->drafts() : QList<DraftAttachment>();
  // Without attachments this is true, so a composer for text alone is never held back by uploads.
  const bool ready = !attachments_ || attachments_->ready();
  const QString text = field_->toPlainText().trimmed();

  if (speaking && !pill_) {
    // Made at the first dictation: most composers are built, and home's start shows one, without it.
    pill_ = new RecordingPill(DictationState::idle(), [this] { cancel(false); }, field_->parentWidget());
    pill_->setObjectName(QStringLiteral("recording-pill"));
    main_->addWidget(pill_);
  }
  // The starting phase is not speaking, so the field stays visible until recording begins.
  main_->setCurrentWidget(speaking ? static_cast<QWidget*>(pill_) : field_);
  if (speaking) pill_->setState(global);
  escape_->setEnabled(own);

  if (speaking) {
    action_->setObjectName(QStringLiteral("composer-send"));
    // Tappable only while recording; once transcribing, the recording has been stopped and a
    // second tap would have nothing to end.
    action_->set(ComposerAction::send, global.phase == DictationPhase::recording, false);
    action_->setOnTap([this] { stopAndSend(); });
  } else if (!text.isEmpty() && global.phase == DictationPhase::idle && !own_.starting()) {
    action_->setObjectName(QStringLiteral("composer-send"));
    // Offered only while no dictation runs at all, hence the test of global instead of state:
    // another control's dictation blocks send() too. Unfinished uploads keep the send button but
    // take away its taps.
    action_->set(ComposerAction::send, options_.enabled && ready, false);
    action_->setOnTap([this] { send(); });
  } else {
    action_->setObjectName(QStringLiteral("composer-mic"));
    // The last argument covers the whole start: own_.starting() while tapMic() waits, and the
    // starting phase reported by the notifier.
    action_->set(ComposerAction::mic, options_.enabled,
                 own_.starting() || (own && global.phase == DictationPhase::starting));
    action_->setOnTap([this] { tapMic(); });
  }

  above_->set(aboveLineFor(notice, state, drafts, text.isEmpty(), options_.note),
              state.phase == DictationPhase::recording && !notice);

  if (!drafts.isEmpty() && !chips_) makeChips();
  if (chips_) {
    chips_->setDrafts(drafts);
    // Hides the box around the chips, so its padding goes as well. The chips are kept for the next
    // draft.
    chips_->parentWidget()->setVisible(!drafts.isEmpty());
  }
  const bool attachShown = attach_ && !speaking;
  if (attach_) {
    attach_->parentWidget()->setVisible(attachShown);
    // A hidden button must give up its gap too, or its 4 px would be added to the lead gap.
    resizeGap(row_, attachGap_, attachShown ? 4 : 0, 1);
  }
  // The left edge is 0 before the attach button, 4 before the pill, and 16 before the text when no
  // attach button is shown.
  resizeGap(row_, leadGap_, attachShown ? 0 : speaking ? 4 : 16, 1);
  const bool callShown = callOffered_ && !speaking;
  call_->setVisible(callShown);
  resizeGap(row_, callGap_, callShown ? 6 : 0, 1);
}

void ThreadComposer::makeChips() {
  // Made at the first draft: most composers never hold one.
  auto* inner = static_cast<QVBoxLayout*>(panel_->layout());
  auto* chipsBox = new QWidget(panel_);
  auto* chipsPad = new QVBoxLayout(chipsBox);
  chipsPad->setContentsMargins(8, 4, 4, 4);
  chips_ = new AttachmentChips([this](QString id) { attachments_->remove(id); },
                               [this](QString id) {
                                 // Looks the draft up in the current list, since its status may
                                 // have changed after the chips were drawn; only one that still
                                 // counts as failed is retried.
                                 for (const DraftAttachment& d : attachments_->drafts())
                                   if (d.localId == id && d.status == AttachmentStatus::failed) attachments_->retry(id);
                               },
                               chipsBox);
  chipsPad->addWidget(chips_);
  inner->insertWidget(0, chipsBox);
  // In the panel's order of old: after the mode buttons, before the attach button.
  if (attach_) chipsBox->stackUnder(attach_->parentWidget());
}

void ThreadComposer::send() {
  const QString text = field_->toPlainText().trimmed();
  // Repeats the button's conditions on current values, because text, uploads or dictation may have
  // changed since the last rebuild.
  if (!dictation_ || text.isEmpty() || !options_.enabled || (attachments_ && !attachments_->ready()) ||
      dictation_->state().phase != DictationPhase::idle)
    return;
  // The text is already copied. Clearing before deliver() means that receivers of sendRequested
  // find an empty field, and text they put there is not wiped.
  field_->clear();
  scheduleRebuild();
  deliver(text);
}

// The shared exit for typed and spoken words. Callers check that the attachments are ready before
// they come here, since take() hands over the media of the drafts.
void ThreadComposer::deliver(const QString& text) {
  const QList<MediaRef> media = hasDrafts() ? attachments_->take() : QList<MediaRef>();
  emit sendRequested(text, media);
}

// Asks for consent, then starts the dictation. The starting flag is set before the first wait, so
// a second tap meanwhile returns at the first check.
QCoro::Task<> ThreadComposer::tapMic() {
  if (!dictation_ || !options_.enabled || own_.starting() || dictation_->state().phase != DictationPhase::idle)
    co_return;
  QPointer<ThreadComposer> self(this);
  std::shared_ptr<DictationNotifier> dictation = dictation_;
  own_.setStarting(true);
  scheduleRebuild();
  bool agreed = false;
  try {
    QCoro::Task<bool> consent =
        askConsent(watcher_.read(aiConsentGateProvider), consentUserKey(watcher_.container()), QPointer<QWidget>(this));
    agreed = co_await std::move(consent);
    if (!self) co_return;
    if (agreed) {
      DictationStart start = dictation->start();
      // The token is stored before waiting for the microphone, so Escape, a hidden window or the
      // destructor can cancel a start that is still under way.
      own_.started(start.token);
      scheduleRebuild();
      co_await std::move(start.started);
    } else {
      // Told to own_ before the notifier, so the notice is already known as this composer's when
      // the shared state changes.
      own_.said(DictationNotifier::kDeclinedNotice);
      dictation->say(DictationNotifier::kDeclinedNotice);
    }
  } catch (...) {
    if (self) {
      // Without this reset the button would stay in its starting look and tapMic() would refuse
      // further taps.
      own_.setStarting(false);
      scheduleRebuild();
      showError(self, std::current_exception());
    }
    co_return;
  }
  if (!self) co_return;
  own_.setStarting(false);
  scheduleRebuild();
}

QCoro::Task<> ThreadComposer::stopAndSend() {
  if (!mine()) co_return;
  // voiceRequested carries no media, so a recording made beside drafts takes the path below and
  // goes out as words with the files.
  if (options_.voiceMessages && options_.enabled && !hasDrafts()) {
    // The transcript is not awaited here: the pending task itself travels with the signal. An
    // empty result means there is nothing to send.
    std::optional<QCoro::Task<std::optional<QString>>> pending = dictation_->release(own_.token());
    scheduleRebuild();
    if (pending) emit voiceRequested(VoiceTranscript(std::move(*pending)));
    co_return;
  }
  QPointer<ThreadComposer> self(this);
  std::shared_ptr<DictationNotifier> dictation = dictation_;
  const std::optional<QString> words = co_await dictation->finish(own_.token());
  if (!self) co_return;
  scheduleRebuild();
  if (!words) co_return;
  // Checked after the wait, as both can change meanwhile. If a file is still uploading, the words
  // go into the field and the user can send them later.
  if (options_.enabled && (!attachments_ || attachments_->ready()))
    deliver(*words);
  else
    appendToField(*words);
}

// Ends the recording like stopAndSend() but does not send; the words wait in the field for the
// user.
QCoro::Task<> ThreadComposer::stopIntoField() {
  if (!mine()) co_return;
  QPointer<ThreadComposer> self(this);
  std::shared_ptr<DictationNotifier> dictation = dictation_;
  const std::optional<QString> words = co_await dictation->finish(own_.token());
  if (!self) co_return;
  scheduleRebuild();
  if (words) appendToField(*words);
}

// Joins with a single space: "Call back  " and "tomorrow" become "Call back tomorrow", and a blank
// field gets the words alone.
void ThreadComposer::appendToField(const QString& words) {
  QString typed = field_->toPlainText();
  while (!typed.isEmpty() && typed.back().isSpace()) typed.chop(1);
  field_->setPlainText(typed.isEmpty() ? words : typed + QLatin1Char(' ') + words);
  // setPlainText() puts the cursor at the start, so it is moved to where typing goes on.
  field_->moveCursor(QTextCursor::End);
  scheduleRebuild();
}

// Does nothing unless the dictation is this composer's, so Escape cannot end one started
// elsewhere.
void ThreadComposer::cancel(bool quiet) {
  if (!mine()) return;
  fireAndLog(dictation_->cancel(own_.token(), quiet), QStringLiteral("[dictation] cancel failed"));
}

QCoro::Task<> ThreadComposer::attach(AttachSource source) {
  if (!attachments_ || !options_.enabled) co_return;
  QPointer<ThreadComposer> self(this);
  if (source == AttachSource::contact) {
    // The contact goes into the text, and leaves only when the user sends it.
    QCoro::Task<std::optional<PickedContact>> choosing = showContactPickerSheet(this, watcher_.container());
    const std::optional<PickedContact> picked = co_await std::move(choosing);
    // No contact means the sheet was closed without a choice, and the text stays as it is.
    if (!self || !picked) co_return;
    self->appendToField(contactLine(picked->name, picked->number));
    self->field_->moveCursor(QTextCursor::End);
    self->scheduleRebuild();
    co_return;
  }
  QCoro::Task<std::optional<QString>> picking = attachments_->pick(source);
  const std::optional<QString> error = co_await std::move(picking);
  if (self && error) VembaToast::error(self, *error);
}

namespace {

// Out of line: GCC's release build sees the empty optional's move as reading unset bytes.
[[gnu::noinline]] void takePrefill(Watcher& watcher) {
  static const std::optional<QString> none;
  watcher.read(composerPrefillProvider.notifier())->setState(none);
}

}  // namespace

// Replaces what is in the field. The provider is emptied first, so the text is used once; the
// listener then runs with no value and returns at the first line.
void ThreadComposer::prefill(const std::optional<QString>& text) {
  if (!text) return;
  takePrefill(watcher_);
  field_->setPlainText(*text);
  field_->moveCursor(QTextCursor::End);
  field_->setFocus();
  scheduleRebuild();
}

void ThreadComposer::lifecycleChanged(AppLifecycleState state) {
  if (state != AppLifecycleState::hidden && state != AppLifecycleState::paused) return;
  if (!mine()) return;
  // Read from the notifier itself, since the last rebuild may be behind. A transcribing dictation
  // is left to the coroutine that already waits for its words.
  const DictationPhase phase = dictation_->state().phase;
  // Nothing is sent without the user: a hidden window keeps the words in the field.
  if (phase == DictationPhase::recording)
    stopIntoField();
  else if (phase == DictationPhase::starting)
    cancel(true);
}

void ThreadComposer::paintEvent(QPaintEvent*) {
  // The list behind fades out under the composer.
  QPainter painter(this);
  const QColor bg = AppPalette::of(this).background;
  QLinearGradient fade(0, 0, 0, height());
  fade.setColorAt(0, withAlpha(bg, 0));
  // Most of the fade lies in the top 30 % of the height; below that the background is nearly
  // solid, so the list does not disturb the panel.
  fade.setColorAt(0.3, withAlpha(bg, 0.92));
  fade.setColorAt(1, bg);
  painter.fillRect(rect(), fade);
}

}  // namespace vemba
#include "moc_thread_composer.cpp"
