#pragma once

#include <QString>

#include <exception>

namespace vemba {

// The text of a caught exception for a debug line: its what(), "unknown error" for anything that is
// not a std::exception, empty for no error. The one place that turns an exception into text for logs
// (user-facing sentences come from describeError).
QString errorText(const std::exception_ptr& error);

}  // namespace vemba
