#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

#include "features/composer/presentation/voice_transcript.h"
#include "features/media/domain/media_ref.h"

namespace vemba {

class Container;

// What the thread decides about its composer on every rebuild.
struct ThreadComposerLook {
  bool callOffered = false;
  QString hint;
  std::optional<QString> note;
  bool enabled = true;
  bool operator==(const ThreadComposerLook&) const = default;
};

// The composer at the bottom of a thread, as the thread screen sees it.
class ThreadComposerSlot : public QWidget {
  Q_OBJECT
public:
  using QWidget::QWidget;
  virtual void setLook(const ThreadComposerLook& look) = 0;
  virtual void focusField() = 0;

signals:
  void focusLost();
  // What the user sends: text (with its media), or a voice message.
  void sendRequested(const QString& text, const QList<MediaRef>& media);
  void voiceRequested(const VoiceTranscript& transcript);
};

// The thread's composer. Home's (takesPrefill) also takes the text waiting in composerPrefillProvider.
ThreadComposerSlot* makeThreadComposer(Container& container, QString conversationId, QWidget* parent,
                                       bool takesPrefill = false);

}  // namespace vemba
