#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QWidget>

#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

class QVBoxLayout;
class QTimeEdit;

namespace vemba {

class AnimationController;
struct AppPalette;
class PaletteText;

// A glass card holding a column of form rows.
class FormCard : public QWidget {
  Q_OBJECT
public:
  explicit FormCard(QWidget* parent = nullptr);
  QVBoxLayout* column() const { return column_; }

private:
  QVBoxLayout* column_;
};

// A 1-pixel line across in the palette's hairline colour at `alpha`.
class Hairline : public QWidget {
public:
  explicit Hairline(qreal alpha = 1.0, QWidget* parent = nullptr);
  QSize sizeHint() const override { return QSize(20, 1); }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  qreal alpha_;
};

// A plain rounded panel filled with a palette colour (the suggestion card, the duplicate notice).
class RoundedBox : public QWidget {
public:
  RoundedBox(std::function<QColor(const struct AppPalette&)> fill, qreal radius, QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  std::function<QColor(const AppPalette&)> fill_;
  qreal radius_;
};

// The small capitals label above a field.
QWidget* fieldLabel(const QString& text, QWidget* parent = nullptr);
// A hairline, "or", a hairline.
QWidget* orDivider(QWidget* parent = nullptr);

// Two options of equal width in a tinted pill; the chosen one is filled and ticked. The fill slides
// over 180 ms. Choosing an option reports it, also when it is already chosen.
class TwoWaySwitch : public QWidget {
  Q_OBJECT
public:
  TwoWaySwitch(QPair<QString, QString> labels, int selected, QWidget* parent = nullptr);
  int selected() const { return selected_; }
  void setSelected(int index);
  QAbstractButton* option(int index) const;
  QSize sizeHint() const override { return QSize(240, 44); }

signals:
  void chosen(int index);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QAbstractButton* options_[2] = {nullptr, nullptr};
  int selected_;
  int from_ = 0;
  AnimationController* slide_;
};

// A full-width rounded dropdown 48 high; each item is shown by its text.
class PillDropdown : public QComboBox {
  Q_OBJECT
public:
  explicit PillDropdown(QWidget* parent = nullptr);
  // Replaces the items and selects `value` without reporting a choice.
  void setItems(const QStringList& items, const QString& value);

signals:
  void picked(const QString& item);

protected:
  void paintEvent(QPaintEvent* event) override;
};

// A 48-high rounded field showing a time, or "--:--" muted when empty, with a clock icon.
class TimeField : public QAbstractButton {
  Q_OBJECT
public:
  explicit TimeField(const QString& value, QWidget* parent = nullptr);
  void setValue(const QString& value);
  QString value() const { return value_; }
  QSize sizeHint() const override { return QSize(140, 48); }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString value_;
};

// A rounded row with a label and a check box at the end; the whole row toggles.
class CheckRow : public QAbstractButton {
  Q_OBJECT
public:
  CheckRow(const QString& label, bool value, QWidget* parent = nullptr);
  void setValue(bool value);
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void nextCheckState() override;

private:
  QString label_;
};

// The content of the time picker sheet: a 24-hour clock field (arrow keys and typing step it) and
// "Set", which closes the sheet with the time.
class TimePickerSheet : public QWidget {
  Q_OBJECT
public:
  explicit TimePickerSheet(QTime start, QWidget* parent = nullptr);
  QTime time() const;
  QTimeEdit* editor() const { return edit_; }

private:
  QTimeEdit* edit_;
};

// "HH:MM" as an hour and minute (no range check), or nothing.
std::optional<QTime> parseHhmm(const QString& text);
// A 24-hour "19:05".
QString hhmm(QTime time);
// Opens the time picker over `context`; nothing when the user cancels.
QCoro::Task<std::optional<QTime>> pickTime(const QWidget* context, QTime start);

}  // namespace vemba
