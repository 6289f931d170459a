/*
 * Checks the shared helpers' tolerance comparisons and number-to-word lookups with inputs close to
 * each limit.
 */
#include "shared/XmlHelpers.h"

#include <gtest/gtest.h>

#include "base/FloatMatrix.h"
#include "base/GeoVector.h"
#include "base/TextFormat.h"

namespace {

TEST(SharedHelpers, IdentityMatrixWithinTolerance)
{
    EXPECT_TRUE(IsIdentityMatrix(CFloatMatrix()));
    // The largest deviation here is 0.00009 and passes, while 0.0002 below fails, so the tolerance
    // lies between them.
    EXPECT_TRUE(IsIdentityMatrix(CFloatMatrix(1.00005f, 0.00005f, -0.00005f, 0.99995f, 0.00009f, -0.00009f)));
    EXPECT_FALSE(IsIdentityMatrix(CFloatMatrix(1, 0, 0, 1, 0.0002f, 0)));
    EXPECT_FALSE(IsIdentityMatrix(CFloatMatrix(-1, 0, 0, 1, 0, 0)));
}

TEST(SharedHelpers, TimeZeroAndPoints)
{
    EXPECT_TRUE(IsTimeZero(TimeValue{0.00005, false}));
    // The flag alone makes a time non-zero, even at 0.0.
    EXPECT_FALSE(IsTimeZero(TimeValue{0.0, true}));
    EXPECT_FALSE(IsTimeZero(TimeValue{0.0001, false}));
    EXPECT_FALSE(PointsDiffer(CGeoPoint(1, 2), CGeoPoint(1.00009, 1.99991)));
    EXPECT_TRUE(PointsDiffer(CGeoPoint(1, 2), CGeoPoint(1, 2.0002)));
}

TEST(SharedHelpers, SubsetAndVersionWords)
{
    EXPECT_EQ(std::u16string_view(SubsetWord(16)), u"QUIR_Full");
    // An unknown number gives null, so the pointer itself is compared; a string_view must not be
    // built from null.
    EXPECT_EQ(SubsetWord(2), nullptr);
    EXPECT_EQ(std::u16string_view(VersionWord(257)), u"1.1");
    EXPECT_EQ(VersionWord(259), nullptr);
}

}  // namespace
