#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/async/clock.h"
#include "core/container/container.h"
#include "features/inputs/data/import_draft_store.h"
#include "features/inputs/domain/memory_import.h"
#include "features/inputs/domain/review_choice.h"

class QWidget;

namespace vemba {

struct ContextImportState {
  ImportStage stage = ImportStage::pick;
  ImportAssistant assistant = otherAssistant();
  QStringList parts{QString()};
  std::optional<ImportReview> review;
  ReviewChoices choices;
  bool busy = false;
  QString status;
  bool showPrompt = false;
  QString draftNote;
  std::optional<QString> error;
  int saved = 0;

  bool hasPaste() const;
  bool operator==(const ContextImportState&) const = default;
};

// The memory import: pick an assistant, paste its answer (kept as a draft on this machine), review
// the facts it holds, save the approved ones. A review or save under way keeps the entry alive.
class ContextImportNotifier : public Notifier<ContextImportState> {
public:
  static constexpr Duration kDraftDelay{500};
  static inline const QString kDraftSaved = QStringLiteral("Draft saved on this device");
  static inline const QString kDraftSaving = QStringLiteral("Saving draft\u2026");
  // When nothing reached the store: the parts are only in this sheet.
  static inline const QString kDraftNotKept = QStringLiteral("Draft kept while this is open");
  static inline const QString kDraftCleared = QStringLiteral("Pasted draft cleared");

  ContextImportState build() override;

  void choose(ImportAssistant assistant, bool copied, bool opened);
  void alreadyHaveResponse();
  void changeAssistant();
  void promptCopied(bool copied);
  void paste(QString text);
  void setPart(int index, QString text);
  void addPart();
  void clearInput();
  QCoro::Task<> read();
  void select(QString id, bool value);
  void confirm(QString id, bool value);
  void approveSensitive(QString id, bool value);
  void resolve(QString id, ConflictChoice choice);
  void edit(QString id, QString text);
  void selectNonSensitive();
  void backToPaste();
  QCoro::Task<> save();
  void startOver();

private:
  void change(const QString& id, const std::function<void(ReviewChoice&)>& apply);
  void scheduleDraft();
  void writePending();

  std::shared_ptr<ImportDraftStore> drafts_;
  TimerHandle draftTimer_;
  std::optional<ImportDraft> pendingDraft_;
  // Bumped by every schedule and clear, so a write's late note never overrides a newer one.
  int draftSerial_ = 0;
};

extern const NotifierProvider<ContextImportNotifier> contextImportProvider;

// The import prompt, fetched once per user and kept until invalidated.
extern const AsyncProvider<QString> importPromptProvider;

// Opens an assistant's own application; the desktop has none to open.
using AssistantAppOpener = std::function<QCoro::Task<bool>(ImportAssistant)>;
QCoro::Task<bool> openAssistantApp(ImportAssistant assistant);
extern const Provider<AssistantAppOpener> assistantAppOpenerProvider;

// The hand-off: the prompt to the clipboard, then the assistant opened. `context` is the sheet.
QCoro::Task<bool> copyImportPrompt(Container& container);
QCoro::Task<bool> openAssistant(QWidget* context, Container& container, ImportAssistant assistant);
QCoro::Task<> handOffTo(QWidget* context, Container& container, ImportAssistant assistant);
// The clipboard's text; empty when it holds none.
QString clipboardText(Container& container);

}  // namespace vemba
