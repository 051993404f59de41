#include <gtest/gtest.h>

#include "GameTypes.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  quill::RegisterAllTypes();
  return RUN_ALL_TESTS();
}
