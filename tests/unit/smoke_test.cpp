/*
 * Checks two message table entries as they stand before any test replaces them.
 */
#include <gtest/gtest.h>

#include "script/messages.h"

TEST(Messages, TableHasBuiltInTexts) {
    EXPECT_EQ(script::message(script::Message::BANNER), "Corvalis v1.78");
    EXPECT_EQ(script::message(script::Message::CLOCK_FORMAT),
              "day_name, month_name day_number, am_pm");
}
