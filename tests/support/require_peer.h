#pragma once

#include <QtGlobal>

#include <gtest/gtest.h>

// A real peer the test needs (the auth emulator, a keyring) that did not start: a failure in CI, where
// every peer must be there, and a skip elsewhere. Use inside a test body or SetUp.
#define REQUIRE_PEER(started, why)                                      \
  if (!(started)) {                                                     \
    if (qEnvironmentVariableIsSet("CI")) FAIL() << (why).toStdString(); \
    GTEST_SKIP() << (why).toStdString();                                \
  }
