#pragma once

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/watcher.h"
#include "features/inputs/presentation/context_import_notifier.h"

class QCheckBox;
class QVBoxLayout;

namespace vemba {

class Container;
class PaletteText;
class PillButton;
class QuietButton;
class ResponseField;
class ReviewFactTile;
class VirtualColumn;

// The square logo of an assistant: its picture on white, else a robot glyph.
class AssistantLogo : public QWidget {
  Q_OBJECT
public:
  AssistantLogo(const ImportAssistant& assistant, int size, QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  std::optional<QString> asset_;
};

// An assistant's logo above its name on a tappable card (the pick grid, the inputs page's sources).
class AssistantCard : public QAbstractButton {
  Q_OBJECT
public:
  struct Look {
    int logo = 40;
    qreal nameSize = 12.5;
    qreal radius = 16;
    std::optional<qreal> aspect;  // width / height, when the card keeps one
  };
  AssistantCard(const ImportAssistant& assistant, Look look, std::function<void()> action, QWidget* parent = nullptr);
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  Look look_;
};

// The memory import sheet: one of the four steps of contextImportProvider, every control one
// operation of the flow. It keeps only text fields of its own.
class ContextImportSheet : public QWidget {
  Q_OBJECT
public:
  ContextImportSheet(Container& container, ImportAssistant assistant, QWidget* parent = nullptr);
  ~ContextImportSheet() override;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void rebuild();
  // What, when it changes, needs the step built again (rather than its lines refreshed).
  QString structureOf(const ContextImportState& state) const;
  void buildStep(const ContextImportState& state);
  void refreshLines(const ContextImportState& state);
  QWidget* pickStep(QWidget* parent);
  QWidget* pasteStep(const ContextImportState& state, QWidget* parent);
  QWidget* reviewStep(const ContextImportState& state, QWidget* parent);
  QWidget* doneStep(const ContextImportState& state, QWidget* parent);
  ContextImportNotifier& flow();

  Watcher watcher_;
  Container* container_;
  ImportAssistant assistant_;
  bool handedOff_ = false;
  QString structure_;
  QVBoxLayout* column_ = nullptr;
  PaletteText* title_ = nullptr;
  PaletteText* subtitle_ = nullptr;
  PaletteText* note_ = nullptr;
  QWidget* step_ = nullptr;
  PaletteText* error_ = nullptr;
  // The lines of the paste and review steps that follow the state in place.
  QList<ResponseField*> fields_;
  PaletteText* draftNote_ = nullptr;
  PaletteText* count_ = nullptr;
  PillButton* continue_ = nullptr;
  PaletteText* selected_ = nullptr;
  PillButton* save_ = nullptr;
  VirtualColumn* reviewRows_ = nullptr;
};

// Opens the sheet for an assistant: the prompt goes to the clipboard and the assistant opens.
QCoro::Task<> showContextImportSheet(const QWidget* context, Container& container, ImportAssistant assistant);

}  // namespace vemba
