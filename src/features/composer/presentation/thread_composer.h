#pragma once

#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/async/broadcast.h"
#include "core/container/watcher.h"
#include "core/platform/app_lifecycle.h"
#include "features/composer/presentation/composer_attachments.h"
#include "features/composer/presentation/dictation_ownership.h"
#include "features/composer/presentation/voice_transcript.h"
#include "features/media/domain/media_ref.h"
#include "features/dictation/presentation/dictation_notifier.h"

class QShortcut;
class QHBoxLayout;
class QSpacerItem;
class QStackedLayout;

namespace vemba {

class ComposerActionButton;
class ComposerAboveLine;
class ComposerAttachButton;
class ComposerCallButton;
class RecordingPill;

// The composer's text field: Enter sends, Shift+Enter starts a new line; grows from one line to five,
// then scrolls.
class ComposerField : public QPlainTextEdit {
  Q_OBJECT
public:
  static constexpr int kMaxLines = 5;
  explicit ComposerField(QWidget* parent = nullptr);
  // The height for a number of lines (clamped to 1..kMaxLines).
  int heightForLines(int lines) const;
  int shownLines() const;
  int lineHeight() const;
  // Space for the text besides the padding: whole lines and a spare pixel pair (the edit scrolls
  // when its lines fill the viewport exactly).
  static constexpr int kSpare = 2;
  int padding() const;
  int bottomPadding() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // The hint shown while the field is empty: one line, cut with "…" when the field is too narrow for it
  // (the placeholder shows the cut form).
  void setHint(const QString& hint);
  QString hint() const { return hint_; }

  // Dropped files and pasted pictures become attachments instead of text.
  void setAcceptsFiles(bool accepts) { acceptsFiles_ = accepts; }
  // The files a drop or paste carries: local files read as picked ones, a pasted picture as PNG.
  static QList<PickedImage> filesIn(const QMimeData* data);

signals:
  void submitted();
  void filesGiven(QList<PickedImage> files);

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;

private:
  void fit();
  void fitHint();

  QString hint_;
  bool acceptsFiles_ = false;
};

// What a composer offers, set when it is built.
struct ComposerSetup {
  std::optional<QString> conversationId;
  QString hint;
  std::optional<QString> note;
  bool enabled = true;
  // Takes the text waiting in composerPrefillProvider (once).
  bool takesPrefill = false;
  // Offers attachments; they go out with sendRequested.
  bool attachments = false;
  // A finished recording goes out as a voice message (voiceRequested), not as its words.
  bool voiceMessages = false;
};

// The one composer panel: the field (or the recording pill while the user speaks), the mic-or-send
// button, the attach and call buttons and the status line above. It holds no conversation logic.
class ThreadComposer : public QWidget {
  Q_OBJECT
public:
  ThreadComposer(Container& container, ComposerSetup setup, QWidget* parent = nullptr);
  ~ThreadComposer() override;

  ComposerField* field() const { return field_; }
  ComposerActionButton* actionButton() const { return action_; }
  ComposerAboveLine* aboveLine() const { return above_; }
  ComposerAttachments* attachments() const { return attachments_.get(); }

  void setHint(const QString& hint);
  void setNote(std::optional<QString> note);
  void setEnabledFlag(bool enabled);
  // Shows the call button, whose taps are callTapped().
  void setCallOffered(bool offered);

  // The status line for a dictation state (first rule that applies).
  static QString aboveLineFor(const std::optional<QString>& notice, const DictationState& state,
                              const QList<DraftAttachment>& drafts, bool fieldBlank,
                              const std::optional<QString>& note);

signals:
  // The trimmed text, with the uploaded media when attachments are offered (else none).
  void sendRequested(const QString& text, const QList<MediaRef>& media);
  void voiceRequested(const VoiceTranscript& transcript);
  void callTapped();

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void rebuild();
  void makeChips();
  void scheduleRebuild();
  void send();
  void deliver(const QString& text);
  QCoro::Task<> tapMic();
  QCoro::Task<> stopAndSend();
  QCoro::Task<> stopIntoField();
  QCoro::Task<> attach(AttachSource source);
  void cancel(bool quiet);
  void prefill(const std::optional<QString>& text);
  void appendToField(const QString& words);
  void lifecycleChanged(AppLifecycleState state);
  bool mine() const;
  bool hasDrafts() const;

  ComposerSetup options_;
  bool callOffered_ = false;
  DictationOwnership own_;
  std::unique_ptr<ComposerAttachments> attachments_;
  std::shared_ptr<DictationNotifier> dictation_;

  ComposerAboveLine* above_;
  QWidget* panel_;
  AttachmentChips* chips_ = nullptr;
  QHBoxLayout* row_;
  QSpacerItem* leadGap_;
  ComposerAttachButton* attach_ = nullptr;
  QSpacerItem* attachGap_ = nullptr;
  QStackedLayout* main_;
  ComposerField* field_;
  RecordingPill* pill_ = nullptr;
  ComposerActionButton* action_;
  QSpacerItem* callGap_;
  ComposerCallButton* call_;
  QShortcut* escape_;
  Broadcast<AppLifecycleState>::Subscription lifecycle_;
  Watcher watcher_;
};

}  // namespace vemba
