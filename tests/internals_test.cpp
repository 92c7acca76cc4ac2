// The bit-reversal table and functions, from their own header alone.
#include "../src/quelt/bitreverse.h"

#include "reference.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace quelt;

TEST(BitreverseTable, EveryEntryIsItsIndexReversed)
{
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(bitreverse_lut[i], reference::reverse_bits(i, 8)) << "entry " << i;
    EXPECT_EQ(bitreverse_lut[0x01], 0x80);
    EXPECT_EQ(bitreverse_lut[0x12], 0x48);
    EXPECT_EQ(bitreverse_lut[0x0F], 0xF0);
}

struct width {
    int bits;
    long long (*reverse)(long long);
};

TEST(Bitreverse, EachWidthReversesItsLowBitsAndIgnoresTheRest)
{
    std::mt19937_64 rng(7);
    for (const width w : {width{8, bitreverse8}, width{16, bitreverse16}, width{24, bitreverse24}, width{32, bitreverse32}}) {
        const long long mask = (1LL << w.bits) - 1;
        for (int trial = 0; trial < 10000; ++trial) {
            const long long v = static_cast<long long>(rng());
            const long long r = w.reverse(v);
            ASSERT_EQ(r, reference::reverse_bits(v & mask, w.bits)) << "width " << w.bits << " v " << v;
            ASSERT_GE(r, 0);
        }
    }
}

TEST(Bitreverse, KnownValues)
{
    EXPECT_EQ(bitreverse32(1), 1LL << 31);
    EXPECT_EQ(bitreverse32(3), (1LL << 31) + (1LL << 30));
    EXPECT_EQ(bitreverse32(-1), 0xFFFFFFFFLL);
    EXPECT_EQ(bitreverse24(1), 1LL << 23);
    EXPECT_EQ(bitreverse16((1LL << 16) + 1), 1LL << 15);
    EXPECT_EQ(bitreverse8(511), 255);
}

// The shift that pairs each width with k recovers the k-bit reversal, so position 1 takes index
// 2^(k-1) and position n-1 takes index 1, at every k the module accepts, the widest included.
TEST(Bitreverse, WidthAndShiftGiveTheKBitReversalAtEveryK)
{
    for (int k = 1; k <= 32; ++k) {
        const width w = k <= 8 ? width{8, bitreverse8} : k <= 16 ? width{16, bitreverse16}
            : k <= 24 ? width{24, bitreverse24} : width{32, bitreverse32};
        const int shift = w.bits - k;
        const long long n = 1LL << k;
        auto source = [&](long long j) {
            return static_cast<long long>(static_cast<unsigned long long>(w.reverse(j ^ (j >> 1))) >> shift);
        };
        EXPECT_EQ(source(1), n / 2) << "k = " << k;
        EXPECT_EQ(source(n - 1), 1) << "k = " << k;
        for (long long j : {2LL, 3LL, n / 2, n / 2 + 1, n - 2}) {
            if (j < 1 || j >= n)
                continue;
            EXPECT_EQ(source(j), reference::reverse_bits(j ^ (j >> 1), k)) << "k = " << k << " j = " << j;
        }
    }
}

// The plain loops' own quicker ways, held to their plain definitions: the reversal a byte at a time
// to the one a bit at a time, and the reordering gathered in tiles to the one gathered in ascending
// order, at every length a tile of eight by eight lines up differently.
TEST(Reference, TheQuickerReversalAndGatherMatchTheirDefinitions)
{
    std::mt19937_64 rng(3);
    for (int k = 0; k <= 32; ++k)
        for (int trial = 0; trial < 1000; ++trial) {
            const long long v = static_cast<long long>(rng() >> (64 - 32)) & ((1LL << k) - 1);
            ASSERT_EQ(reference::reverse_bits_by_bytes(v, k), reference::reverse_bits(v, k)) << "k = " << k << " v " << v;
        }
    for (int k = 1; k <= 14; ++k) {
        const long long n = 1LL << k;
        std::vector<long long> natural(n), sequency(n), dyadic(n);
        for (long long i = 0; i < n; ++i)
            natural[i] = i;
        sequency = dyadic = natural;
        reference::order_sequency(sequency.data(), n);
        reference::order_dyadic(dyadic.data(), n);
        for (long long j = 0; j < n; ++j) {
            ASSERT_EQ(sequency[j], reference::reverse_bits(j ^ (j >> 1), k)) << "k = " << k << " j = " << j;
            ASSERT_EQ(dyadic[j], reference::reverse_bits(j, k)) << "k = " << k << " j = " << j;
        }
    }
}

} // namespace
