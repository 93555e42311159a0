#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "features/connections/domain/connection.h"


namespace vemba {

class Container;
class VembaField;

// What the user chose in the hand-off sheet.
struct HandoffChoice {
  QString message;      // trimmed; empty for a call
  QString countryCode;  // typed for a WhatsApp number that has none
  bool copy = false;    // copy the number and message instead of opening an app
  bool operator==(const HandoffChoice&) const = default;
};

// The words (or the call) the user checks before the app opens WhatsApp, the SMS app or the dialler.
// `canOpen` false means this computer has no application for the channel: the sheet then offers to
// copy the number and the message, and says why.
class HandoffSheet : public QWidget {
  Q_OBJECT
public:
  HandoffSheet(const Connection& connection, ConnectionChannel channel, const QString& message, bool canOpen,
               QWidget* parent = nullptr);
  HandoffChoice choice() const;
  VembaField* messageField() const { return message_; }
  VembaField* countryCodeField() const { return countryCode_; }

private:
  void finish();

  ConnectionChannel channel_;
  bool canOpen_;
  VembaField* message_ = nullptr;
  VembaField* countryCode_ = nullptr;
};

// Opens the sheet; nothing when the user dismisses it.
QCoro::Task<std::optional<HandoffChoice>> showHandoffSheet(const QWidget* context, ConnectionChannel channel,
                                                           Connection connection, QString message, bool canOpen);

// The whole hand-off from a connection page: the contact block, the sheet, the address, the launch and
// the log. `run` is the page's one-action-at-a-time runner.
using PageRun = std::function<void(std::function<QCoro::Task<>()>)>;
QCoro::Task<> runHandoff(QWidget* page, Container& container, Connection connection, ConnectionChannel channel,
                         std::optional<ConnectionActivity> activity, QString message, PageRun run);

}  // namespace vemba
