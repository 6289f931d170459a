/*
 * Checks that numbers print with a point while a ScopedCLocale lives and with the locale's comma
 * before and after it.
 */
#include "platform/CLocale.h"

#include "CommaLocale.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string Printed(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

TEST(CLocaleTest, FormatsWithPointInsideScopeOnly)
{
    CommaLocale comma;
    if (!comma.Active())
        GTEST_SKIP() << "no comma-decimal locale available";
    EXPECT_EQ(Printed(1.5), "1,50");
    {
        platform::ScopedCLocale outer;
        {
            platform::ScopedCLocale inner;
            EXPECT_EQ(Printed(1.5), "1.50");
        }
        // The end of the inner scope must not bring the comma back while the outer one lives.
        EXPECT_EQ(Printed(2.25), "2.25");
    }
    EXPECT_EQ(Printed(1.5), "1,50");
}

}  // namespace
