#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "core/container/container.h"
#include "core/container/watcher.h"
#include "features/apps/domain/connected_app.h"
#include "features/inputs/domain/memory_import.h"

class QVBoxLayout;

namespace vemba {

class ComposerPage;
class PaletteText;
class Router;

// The connected mail apps (Gmail, Outlook) of the app list, in its order; none while it loads.
extern const Provider<QList<ConnectedApp>> connectedMailboxesProvider;

// "/inputs", What Vemba knows: teach a fact, see how much is known, the mailboxes, and imports from
// other assistants.
class InputsScreen : public QWidget {
  Q_OBJECT
public:
  InputsScreen(Container& container, Router* router, QWidget* parent = nullptr);

  static QString countLine(int count);
  static QString sourceKey(const ImportAssistant& assistant) { return QStringLiteral("inputs-source-") + assistant.id; }

  ComposerPage* page() const { return page_; }

private:
  void rebuild();
  void teach(const QString& text);
  QWidget* body(QWidget* parent, QMargins insets);

  QPointer<Router> router_;
  Watcher watcher_;
  ComposerPage* page_ = nullptr;
  PaletteText* count_ = nullptr;
  QWidget* mailboxes_ = nullptr;
  QVBoxLayout* mailboxColumn_ = nullptr;
  QList<ConnectedApp> shownMailboxes_;
  bool mailboxesBuilt_ = false;
};

}  // namespace vemba
