#include <gtest/gtest.h>

#include "host/host.h"

TEST(Rx, Placeholder) { EXPECT_NE(ZcDbEntity::desc(), nullptr); }
