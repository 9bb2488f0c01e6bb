/*
 * Checks that IncrementCounter adds to the stored value, writes it at once and stops at the
 * largest 32-bit integer. The tests read back through the fixture's store, or through Reopen where
 * the point is that the value was already written.
 */
#include "Scripts/GameData/Counters.h"

#include <gtest/gtest.h>

#include <limits>

#include "GameDataTestSupport.h"

namespace dino::test {
namespace {

using CountersTest = StoreFixture;

TEST_F(CountersTest, EachEventAddsToTheStoredCountAtOnce) {
    IncrementCounter(*store, keys::StatPickedFood);
    EXPECT_EQ(ReadStored(Reopen(), keys::StatPickedFood), 1) << "written before the next event";
    IncrementCounter(*store, keys::StatPickedFood);
    IncrementCounter(*store, keys::StatPickedFood);

    EXPECT_EQ(ReadStored(Reopen(), keys::StatPickedFood), 3);
    EXPECT_EQ(ReadStored(*store, keys::StatLevelUp), 0) << "other counters untouched";
}

TEST_F(CountersTest, AnIncrementAddsItsAmountToWhatIsStored) {
    WriteStored(*store, keys::StatDealDamage, 90);
    IncrementCounter(*store, keys::StatDealDamage, 35);
    // Adding zero must leave the sum at 90 + 35 = 125.
    IncrementCounter(*store, keys::StatDealDamage, 0);
    EXPECT_EQ(ReadStored(*store, keys::StatDealDamage), 125);
}

TEST_F(CountersTest, ACountNearTheTopStopsThereInsteadOfTurningNegative) {
    constexpr std::int32_t top = std::numeric_limits<std::int32_t>::max();
    WriteStored(*store, keys::StatDealDamage, top - 10);

    // Only 10 below the maximum, so a plain 32-bit addition of 500 would overflow. The next
    // increment starts at the limit itself and must stay there.
    IncrementCounter(*store, keys::StatDealDamage, 500);
    EXPECT_EQ(ReadStored(*store, keys::StatDealDamage), top);
    IncrementCounter(*store, keys::StatDealDamage, 1);
    EXPECT_EQ(ReadStored(*store, keys::StatDealDamage), top);
}

} // namespace
} // namespace dino::test
