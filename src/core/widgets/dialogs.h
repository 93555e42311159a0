#pragma once

#include <QString>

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

}  // namespace vemba
