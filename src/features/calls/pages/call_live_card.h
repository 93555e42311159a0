#pragma once

#include <QWidget>

#include "features/calls/domain/phone_call.h"

namespace vemba {

class Container;
class InkPill;
class PaletteText;
class VembaField;

// While a call runs: what the assistant is doing and, when it waits on the user, the field whose text
// it says on the call ("Tell them"). The field keeps its text while the call changes around it.
class CallLiveCard : public QWidget {
  Q_OBJECT
public:
  CallLiveCard(Container& container, const PhoneCall& call, QWidget* parent = nullptr);
  void setCall(const PhoneCall& call);

  bool sending() const { return sending_; }
  VembaField* field() const { return field_; }
  void send();

private:
  void refresh();

  Container& container_;
  PhoneCall call_;
  bool sending_ = false;
  PaletteText* line_ = nullptr;
  QWidget* ask_ = nullptr;
  PaletteText* question_ = nullptr;
  VembaField* field_ = nullptr;
  InkPill* tell_ = nullptr;
};

}  // namespace vemba
