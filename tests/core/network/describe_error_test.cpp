/*
 * Checks the sentence a user gets for a failure: the app's own exceptions give their message,
 * while others give one fixed fallback. Errors are passed both directly and as exception_ptr.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/network/api_exception.h"
#include "core/network/describe_error.h"
#include "core/network/network_exception.h"
#include "core/text/readable_text.h"

namespace vemba {
namespace {

TEST(DescribeErrorTest, AppExceptionsSayTheirMessageEverythingElseTheFallback) {
  const QString fallback = QStringLiteral("Something went wrong. Try again.");
  EXPECT_EQ(describeError(std::logic_error("bad state")), fallback);
  // A message made only of spaces counts as having none.
  EXPECT_EQ(describeError(AppException(QStringLiteral("  "))), fallback);
  EXPECT_EQ(describeError(ApiException(QStringLiteral("Not yours"), 403)), QStringLiteral("Not yours"));
  EXPECT_EQ(describeError(NetworkException(QStringLiteral("Couldn't reach Vemba."), nullptr)),
            QStringLiteral("Couldn't reach Vemba."));
  EXPECT_EQ(describeError(std::make_exception_ptr(ApiException(QStringLiteral("Gone"), 404))), QStringLiteral("Gone"));
  // A pointer may hold something that is no std::exception, such as an int, or nothing at all;
  // both must give the fallback instead of letting anything escape.
  EXPECT_EQ(describeError(std::make_exception_ptr(42)), fallback);
  EXPECT_EQ(describeError(std::exception_ptr()), fallback);
  // Server and tool texts are made readable.
  const QString raw = QStringLiteral("{\"error\":\"calendar_not_connected\"}");
  EXPECT_EQ(describeError(AppException(raw)), readableTitle(raw));
}

}  // namespace
}  // namespace vemba
