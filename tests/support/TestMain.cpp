/*
 * Starts GoogleTest and sets the default type registrar before any test runs.
 */
#include <gtest/gtest.h>

#include "runtime/Registry.h"
#include "support/TestSupport.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  qr::Registry::SetDefaultRegistrar(&testing_support::RegisterTestRegistry);
  return RUN_ALL_TESTS();
}
