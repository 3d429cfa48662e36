#include <gtest/gtest.h>

#include "app/messages.h"

TEST(Messages, TableHasBuiltInTexts) {
    EXPECT_EQ(app::message(10), "Corvalis v1.78");
    EXPECT_EQ(app::message(58), "day_name, month_name day_number, am_pm");
}
