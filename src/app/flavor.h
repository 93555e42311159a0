#pragma once

#include <QString>

#include "app/build_settings.h"

namespace vemba {

// The build flavour: which back-end and which Firebase project this build talks to.
// A class around the enumeration so that the flavour can carry resolve() as the system names it;
// Flavor::stage and Flavor::prod read and switch like enumerators.
class Flavor {
public:
  enum Value { stage, prod };

  constexpr Flavor(Value value) : value_(value) {}  // NOLINT: implicit, like an enumerator
  constexpr operator Value() const { return value_; }

  // "stage" or "prod".
  QString name() const;
  // "Flavor.prod".
  QString toString() const;

  // The build's flavour: the first non-blank flavour name, else VEMBA_ENV; "prod" in any case is
  // prod, anything else (blank included) is stage.
  static Flavor resolve(const BuildSettings& settings = BuildSettings::compiled());

private:
  Value value_;
};

}  // namespace vemba
