#include <gtest/gtest.h>

#include <iostream>

#include "pdf/engine_search.h"

// Every test runs against the real engine, found the way the program finds it.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (auto bound = qm::pdf::init_engine(); !bound) {
    std::cerr << bound.error() << "\n(run scripts/bootstrap first)\n";
    return 1;
  }
  return RUN_ALL_TESTS();
}
