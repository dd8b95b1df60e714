// The random source: its fixed start, its ranges, and seeding from the counter.
#include <set>

#include "game_fixture.h"

namespace {

class RandomSource : public gametest::Game {};
using snake::NextRandom;
using snake::randomSeed;

// Each draw works on the state left by the one before, so the ten values hold only in this order
// and only from this starting seed. That is why the seed is asserted first.
TEST_F(RandomSource, TheFirstDrawsOfARunAreAlwaysTheSame) {
  ASSERT_EQ(randomSeed, 1771201082u);
  const std::uint32_t expected[] = {108, 255, 173, 88, 108, 255, 60, 184, 39, 152};
  for (const std::uint32_t value : expected) EXPECT_EQ(NextRandom(256), value);
}

TEST_F(RandomSource, EveryRangeGivesANumberBelowItAndEveryDrawAdvances) {
  struct Case {
    std::uint32_t range;
    // Ranges 0 and 1 can only give 0, hence one distinct result each.
    std::uint32_t distinct;  // how many different results 5,000 draws give
  } cases[] = {{0, 1}, {1, 1}, {2, 2}, {28, 28}, {32, 32}, {64, 64}, {256, 256}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    std::set<std::uint32_t> seen;
    for (int i = 0; i < 5000; ++i) {
      const std::uint32_t before = randomSeed;
      const std::uint32_t value = NextRandom(c.range);
      // The unsigned arithmetic wraps at 32 bits. This is checked for ranges 0 and 1 too, where
      // the result alone would not show that the state moved.
      EXPECT_EQ(randomSeed, before * 134775813u + 1u);
      EXPECT_LT(value, c.range == 0 ? 1u : c.range);
      seen.insert(value);
    }
    EXPECT_EQ(seen.size(), c.distinct);
  }
}

TEST_F(RandomSource, SeedingTakesTheLowHalfOfTheCounter) {
  // Two counters with the same low half and different high halves seed alike.
  std::uint32_t seeds[2];
  const std::uint64_t highs[2] = {0x00000005ull << 32, 0xFFFF0000ull << 32};
  for (int i = 0; i < 2; ++i) {
    virtualhost::Config config;
    config.counter = highs[i] | 0x12345678u;
    virtualhost::Reset(config);
    snake::SeedRandom(snake::ReadSeed());
    seeds[i] = randomSeed;
  }
  EXPECT_EQ(seeds[0], seeds[1]);
  EXPECT_GE(seeds[0], 0x12345678u);
  // The counter may advance between the reset and the read, so the seed is held to a window above
  // the low half instead of one exact value.
  EXPECT_LT(seeds[0] - 0x12345678u, 10'000u) << "the counter had hardly moved";
}

}  // namespace
