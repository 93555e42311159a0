#pragma once

namespace vemba {

// The sections of the connectors page; the catalogue's apps and the browser apps are both listed under them.
enum class ConnectorSection {
  communication,
  productivity,
  utilities,
  rides,
  food,
  shopping,
  travel,
  entertainment,
  social,
  music,
  health,
};

}  // namespace vemba
