/*
 * Pins the first numbers that CRand and crtRand give for fixed seeds to known values.
 */
#include <gtest/gtest.h>

#include "platform/CRand.h"

TEST(CRand, ReproducesTheRunTimeGenerator) {
  platform::CRand r(1);
  EXPECT_EQ(r.next(), 41);
  EXPECT_EQ(r.next(), 18467);
  EXPECT_EQ(r.next(), 6334);
  platform::crtSrand(1);
  EXPECT_EQ(platform::crtRand(), 41);
  platform::CRand z(0);
  EXPECT_EQ(z.next(), 38);
}
