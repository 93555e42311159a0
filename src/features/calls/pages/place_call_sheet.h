#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QWidget>

#include <optional>

#include <QCoro/QCoroTask>

#include "features/calls/domain/phone_call.h"

Q_DECLARE_METATYPE(vemba::PhoneCall)

namespace vemba {

class ChipPill;
class Container;
class PaletteText;
class PillButton;
class VembaField;

// Asking Vemba to call someone: the number, who it is, what to say or find out and the language. "Call"
// places the call; the sheet closes with it, or stays as typed with the reason under the chips.
class PlaceCallSheet : public QWidget {
  Q_OBJECT
public:
  explicit PlaceCallSheet(Container& container, QWidget* parent = nullptr);

  // Whether the number is dialable and "Who is it" not blank.
  bool ready() const;
  QCoro::Task<> call();
  void choose(CallLanguage language);

  VembaField* numberField() const { return number_; }
  VembaField* whoField() const { return who_; }
  VembaField* noteField() const { return note_; }
  PillButton* callButton() const { return go_; }
  std::optional<QString> error() const { return error_; }

private:
  void reevaluate();

  Container& container_;
  VembaField* number_ = nullptr;
  VembaField* who_ = nullptr;
  VembaField* note_ = nullptr;
  QList<ChipPill*> chips_;
  PaletteText* errorText_ = nullptr;
  PillButton* go_ = nullptr;
  CallLanguage language_ = CallLanguage::english;
  bool calling_ = false;
  std::optional<QString> error_;
};

// Shows the sheet; the placed call, or none when it was closed without one.
QCoro::Task<std::optional<PhoneCall>> showPlaceCallSheet(const QWidget* context);

}  // namespace vemba
