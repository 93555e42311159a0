#pragma once

#include <QDate>
#include <QString>
#include <QTime>

#include <optional>

#include <QCoro/QCoroTask>

class QWidget;

namespace vemba {

// Asks a yes/no question in a modal dialog: true only when the action button was pressed; false for
// "Cancel" and for any other way out (a click outside, Escape). The action is drawn in danger colours when
// destructive.
QCoro::Task<bool> confirm(const QWidget* context, QString actionLabel, QString title,
                          std::optional<QString> message = std::nullopt, bool destructive = false);

// Asks for one line (or up to maxLines lines) of text: the entered text trimmed, or nothing when the user
// cancelled, dismissed the dialog or left the text blank.
QCoro::Task<std::optional<QString>> promptText(const QWidget* context, QString initialText, QString title,
                                               int maxLines = 1);

// The locale's short time format without seconds ("h:mm AP", "HH:mm"): the time picker's, and the one
// for showing a time of day next to it.
QString timeOfDayFormat();

// The desktop's time picker: a small dialog with one time field in timeOfDayFormat (arrow keys, the
// wheel or typing change the part under the cursor). The time chosen with "OK" or Enter,
// or nothing when cancelled or dismissed.
QCoro::Task<std::optional<QTime>> pickTimeOfDay(const QWidget* context, QTime initial,
                                                QString title = QStringLiteral("Pick a time"));

// The desktop's date picker: a month calendar that offers only `first` to `last`, opened at `initial`
// (the nearest date of the range when it lies outside). The date chosen with "OK", Enter or a double
// click, or nothing when cancelled or dismissed.
QCoro::Task<std::optional<QDate>> pickDate(const QWidget* context, QDate initial, QDate first, QDate last,
                                           QString title = QStringLiteral("Choose a date"));

}  // namespace vemba
