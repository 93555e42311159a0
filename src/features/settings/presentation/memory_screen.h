#pragma once

#include <QString>
#include <QWidget>

#include "core/container/watcher.h"
#include "features/settings/domain/memory.h"
#include "features/settings/presentation/settings_list_screen.h"

class QPlainTextEdit;

namespace vemba {

class InkPill;
class PaletteText;
class VembaLoader;

// The memory page's add box: a field of one to four lines (Enter adds, Shift+Enter starts a line) and
// "Add". While it adds, both are off and the button shows a loader; a failure stays under the field.
class MemoryComposer : public QWidget {
  Q_OBJECT
public:
  explicit MemoryComposer(Container& container, QWidget* parent = nullptr);
  QString text() const;
  bool busy() const { return busy_; }
  void submit();

protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void setBusy(bool busy);
  void setError(const QString& error);

  Container* container_;
  QPlainTextEdit* field_ = nullptr;
  QWidget* box_ = nullptr;
  InkPill* add_ = nullptr;
  VembaLoader* loader_ = nullptr;
  PaletteText* error_ = nullptr;
  bool busy_ = false;
};

// "/memory": what the assistant remembers about the user; add and forget.
class MemoryScreen : public SettingsListScreen<Memory> {
  Q_OBJECT
public:
  explicit MemoryScreen(Container& container, QWidget* parent = nullptr);
  MemoryComposer* composer() const { return composer_; }

private:
  MemoryComposer* composer_;
};

}  // namespace vemba
