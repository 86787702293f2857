/*
 * Tests CGost28147 against the published Magma block vector, against its substitution rows round
 * by round, against one pinned output, and against the structure of its gamming mode. Every object
 * starts from the same built-in synchronisation value, and each transform moves that value on. So
 * tests that compare two results build a fresh object from kKey for each. CounterOfNextBlock reads
 * the counter an object will use next by transforming zeros, which also moves that object on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cipher/gost28147.h"

namespace {

typedef CGost28147::Pair Pair;

// The key of the published Magma test vector, written as ffeeddcc...fcfdfeff.
const std::uint32_t kKey[8] = {0xffeeddcc, 0xbbaa9988, 0x77665544, 0x33221100,
                               0xf0f1f2f3, 0xf4f5f6f7, 0xf8f9fafb, 0xfcfdfeff};

// Only GetLength bytes are copied, so the zero padding past the length never takes part in a
// comparison.
std::vector<unsigned char> Vec(const CGost28147::Bytes& b) {
  return std::vector<unsigned char>(b.GetData(), b.GetData() + b.GetLength());
}

// The bytes i*37+11 wrap modulo 256: 0 gives 11, 1 gives 48 and 7 gives 270-256 = 14.
std::vector<unsigned char> Sample(int length) {
  std::vector<unsigned char> v(length);
  for (int i = 0; i < length; ++i) v[i] = static_cast<unsigned char>(i * 37 + 11);
  return v;
}

// The signed result is taken back as unsigned, so the bytes ff ff ff ff give 0xffffffff.
std::uint32_t WordAt(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(CGost28147::ConvertToLong(bytes));
}

// An 8-byte block of zeros comes out as the bare counter of the transform.
Pair CounterOfNextBlock(CGost28147& c) {
  const unsigned char zeros[8] = {};
  // DoTrans enciphers synchro once and then advances it with S0AndS1; XOR with zeros leaves that
  // counter bare, and the object now holds it as its synchro.
  const CGost28147::Bytes out = c.DoTrans(zeros, 8);
  return {WordAt(out.GetData()), WordAt(out.GetData() + 4)};
}

// CryptStep's exchanged result is the same pair that EncipherInPlace stores as the new synchro.
Pair Enciphered(Pair n) { return CGost28147(kKey).CryptStep(n); }

}  // namespace

TEST(Gost28147, BlockCipherMatchesPublishedVector) {
  const CGost28147 c(kKey);
  // One round, g[0x87654321](0xfedcba98) = 0xfdcbc20c in the standard.
  Pair round = {0xfedcba98, 0};
  // With N2 = 0, the new N1 is the round function's output alone; the old N1 moves to N2.
  EXPECT_EQ(CGost28147::MainStep(round, 0x87654321)[0], 0xfdcbc20cu);
  EXPECT_EQ(round[1], 0xfedcba98u);

  // Block fedcba9876543210 enciphers to 4ee901e5c2d8ca3d.
  Pair n = {0x76543210, 0xfedcba98};
  EXPECT_EQ(c.CryptStep(n), (Pair{0xc2d8ca3d, 0x4ee901e5}));
  // n keeps the state after the last round, before the halves are exchanged back.
  EXPECT_EQ(n, (Pair{0x4ee901e5, 0xc2d8ca3d}));
}

// The round against its definition, nibble by nibble with the table's rows as
// cipher/README.md gives them: sums whose four bytes are each 0..255 reach
// every entry of the folded lookup tables, and the key word and N2 move the
// sum and the XOR off zero.
TEST(Gost28147, RoundFollowsTheTableRowsForEveryByteValue) {
  static const unsigned char kRows[8][16] = {
      {12, 4, 6, 2, 10, 5, 11, 9, 14, 8, 13, 7, 0, 3, 15, 1}, {6, 8, 2, 3, 9, 10, 5, 12, 1, 14, 4, 7, 11, 13, 0, 15},
      {11, 3, 5, 8, 2, 15, 10, 13, 14, 1, 7, 4, 12, 9, 6, 0}, {12, 8, 2, 1, 13, 4, 15, 6, 7, 0, 10, 5, 3, 14, 9, 11},
      {7, 15, 5, 10, 8, 1, 6, 13, 0, 9, 3, 14, 11, 4, 2, 12}, {5, 13, 15, 6, 9, 2, 12, 10, 11, 7, 8, 1, 4, 3, 14, 0},
      {8, 14, 2, 5, 6, 9, 1, 12, 15, 4, 11, 0, 13, 10, 3, 7}, {1, 7, 14, 13, 0, 5, 8, 3, 4, 15, 10, 6, 9, 12, 11, 2},
  };
  for (std::uint32_t v = 0; v < 256; ++v) {
    for (std::uint32_t keyWord : {0u, 0x87654321u}) {
      // With key word 0, each byte of the sum takes every value 0..255 as v runs, because bytes 0
      // and 2 are v^0xff and bytes 1 and 3 are v.
      const std::uint32_t n1 = v * 0x01010101u ^ 0x00FF00FFu, n2 = 0x9E3779B9u ^ v;
      const std::uint32_t sum = n1 + keyWord;
      std::uint32_t s = 0;
      for (int j = 0; j < 8; ++j) s |= std::uint32_t{kRows[j][(sum >> (4 * j)) & 0xF]} << (4 * j);
      Pair n = {n1, n2};
      CGost28147::MainStep(n, keyWord);
      // The rotated substitution is XORed with N2 to give the new N1, and the old N1 becomes N2.
      ASSERT_EQ(n, (Pair{((s << 11) | (s >> 21)) ^ n2, n1})) << "v=" << v << " key=" << keyWord;
    }
  }
  // CryptStep is 24 rounds K0..K7 then 8 rounds K7..K0, and n keeps the last state.
  Pair byRounds = {0x01234567, 0x89ABCDEF};
  // For r below 24 the key word is r%8; from r = 24 it is 31-r, so round 24 uses K7 and round 31
  // uses K0.
  for (int r = 0; r < 32; ++r) CGost28147::MainStep(byRounds, kKey[r < 24 ? r % 8 : 31 - r]);
  Pair n = {0x01234567, 0x89ABCDEF};
  EXPECT_EQ(CGost28147(kKey).CryptStep(n), CGost28147::Exchange(byRounds));
  EXPECT_EQ(n, byRounds);
}

// Pins the table, the built-in synchronisation value and the mode: whatever
// the library enciphered must decipher the same with every build of it.
TEST(Gost28147, FixedOutputForStoredData) {
  const std::vector<unsigned char> plain = Sample(11);
  // Eleven bytes run one whole block and then three single-byte steps, so both loops of DoTrans
  // are pinned.
  EXPECT_EQ(Vec(CGost28147(kKey).DoTrans(plain.data(), 11)),
            (std::vector<unsigned char>{0xc7, 0xa4, 0x21, 0x87, 0x5b, 0x62, 0x91, 0x26, 0xfe, 0x15, 0x3e}));
}

TEST(Gost28147, RoundTripNeedsAFreshObject) {
  for (int length : {0, 1, 3, 7, 8, 11, 16, 254, 255}) {
    SCOPED_TRACE(length);
    const std::vector<unsigned char> plain = Sample(length);
    // The two objects start in the same state, so the receiver regenerates the sender's gamma.
    CGost28147 sender(kKey), receiver(kKey);
    const CGost28147::Bytes cipher = sender.DoCrypt(plain.data(), length);
    ASSERT_EQ(cipher.GetLength(), length);
    EXPECT_EQ(Vec(receiver.DoDecrypt(cipher.GetData(), length)), plain);
    if (length > 0) {
      EXPECT_NE(Vec(cipher), plain);
      // The sender's synchro has moved on, so a second transform on it does not undo the first.
      EXPECT_NE(Vec(sender.DoDecrypt(cipher.GetData(), length)), plain);
    }
  }
}

TEST(Gost28147, ShortInputRunsOneCipherStepPerByte) {
  CGost28147 fresh(kKey);
  Pair counter = CounterOfNextBlock(fresh);
  const unsigned char plain[3] = {0x41, 0x42, 0x43};
  CGost28147 c(kKey);
  const CGost28147::Bytes out = c.DoTrans(plain, 3);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(out[i], plain[i] ^ (counter[0] & 0xFF)) << i;
    // Each trailing byte is masked with the counter's low byte; the byte's cipher step and the
    // next S0AndS1 then give the next counter.
    counter = CGost28147::S0AndS1(Enciphered(counter));
  }
  EXPECT_EQ(out[2], plain[2] ^ (counter[0] & 0xFF));
  // The last byte's cipher step has moved the object on as well.
  EXPECT_EQ(CounterOfNextBlock(c), CGost28147::S0AndS1(Enciphered(Enciphered(counter))));
}

TEST(Gost28147, EightBytesAdvanceTheCounterOnce) {
  CGost28147 fresh(kKey);
  const Pair counter = CounterOfNextBlock(fresh);
  CGost28147 c(kKey);
  const std::vector<unsigned char> plain = Sample(8);
  const CGost28147::Bytes out = c.DoTrans(plain.data(), 8);
  // A whole block is XORed word by word with the counter, with no cipher step inside the block.
  EXPECT_EQ(WordAt(out.GetData()) ^ WordAt(plain.data()), counter[0]);
  EXPECT_EQ(WordAt(out.GetData() + 4) ^ WordAt(plain.data() + 4), counter[1]);
  // The object holds the bare counter: the next transform enciphers it once.
  EXPECT_EQ(CounterOfNextBlock(c), CGost28147::S0AndS1(Enciphered(counter)));
}

TEST(Gost28147, NumbersRoundTrip) {
  const CGost28147::Bytes l = CGost28147(kKey).EnCrypt(std::int32_t{100000});
  ASSERT_EQ(l.GetLength(), 4);
  EXPECT_EQ(CGost28147(kKey).DeCryptLong(l.GetData(), 4), 100000);
  const CGost28147::Bytes big = CGost28147(kKey).EnCrypt(std::int32_t{-2000000000});
  EXPECT_EQ(CGost28147(kKey).DeCryptLong(big.GetData(), 4), -2000000000);

  const CGost28147::Bytes s = CGost28147(kKey).EnCrypt(std::int16_t{-1234});
  ASSERT_EQ(s.GetLength(), 2);
  EXPECT_EQ(CGost28147(kKey).DeCryptShort(s.GetData(), 2), -1234);

  const CGost28147::Bytes d = CGost28147(kKey).EnCrypt(1.23456);
  ASSERT_EQ(d.GetLength(), 8);
  // DeCryptDouble rounds to 0.0001: floor((1.23456+0.00005)/0.0001) = 12346, giving 1.2346.
  EXPECT_DOUBLE_EQ(CGost28147(kKey).DeCryptDouble(d.GetData(), 8), 1.2346);
}

TEST(Gost28147, WrongLengthsGiveZeroAndKeepTheState) {
  const CGost28147::Bytes l = CGost28147(kKey).EnCrypt(std::int32_t{100000});
  const std::vector<unsigned char> wide = Sample(300);
  CGost28147 c(kKey);
  // Each of these lengths returns 0 before DoDecrypt runs, so c's synchro does not move.
  EXPECT_EQ(c.DeCryptShort(l.GetData(), 3), 0);
  EXPECT_EQ(c.DeCryptLong(l.GetData(), 2), 0);
  EXPECT_EQ(c.DeCryptDouble(l.GetData(), 4), 0.0);
  for (int length : {-1, 256, 300}) {
    SCOPED_TRACE(length);
    // Lengths -1, 256 and 300 fail the 0..255 check before any cipher step.
    EXPECT_EQ(c.DoTrans(wide.data(), length).GetLength(), 0);
    EXPECT_EQ(c.EnCrypt(reinterpret_cast<const char*>(wide.data()), length).GetLength(), 0);
    EXPECT_EQ(c.DeCryptChar(wide.data(), length), "");
  }
  // Deciphering correctly here shows that c is still in its starting state.
  EXPECT_EQ(c.DeCryptLong(l.GetData(), 4), 100000);
}

TEST(Gost28147, TextEndsAtTheFirstZeroByte) {
  // This multi-byte UTF-8 text has no zero byte, so the whole string comes back.
  const std::string word = "Сечение 1-1";
  const CGost28147::Bytes cipher = CGost28147(kKey).EnCrypt(word.c_str(), static_cast<int>(word.size()));
  EXPECT_EQ(CGost28147(kKey).DeCryptChar(cipher.GetData(), cipher.GetLength()), word);

  const char withZero[5] = {'a', 'b', 0, 'c', 'd'};
  const CGost28147::Bytes cut = CGost28147(kKey).EnCrypt(withZero, 5);
  EXPECT_EQ(CGost28147(kKey).DeCryptChar(cut.GetData(), 5), "ab");

  // All 255 bytes of the capacity are filled; strnlen is bounded by the length, so no terminator
  // is needed.
  const std::string full(255, 'x');
  const CGost28147::Bytes all = CGost28147(kKey).EnCrypt(full.c_str(), 255);
  EXPECT_EQ(CGost28147(kKey).DeCryptChar(all.GetData(), 255), full);
}

TEST(Gost28147, AssignmentCarriesTheState) {
  const unsigned char data[5] = {1, 2, 3, 4, 5};
  CGost28147 a(kKey);
  a.DoTrans(data, 5);
  const std::uint32_t otherKey[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  CGost28147 b(otherKey);
  // Copy assignment carries both the key and the already-advanced synchro, so b continues exactly
  // where a is.
  b = a;
  EXPECT_EQ(Vec(b.DoTrans(data, 5)), Vec(a.DoTrans(data, 5)));
}

TEST(Gost28147, ByteImagesAndRounding) {
  EXPECT_EQ(Vec(CGost28147::ConvertToByte(std::int32_t{0x01020304})),
            (std::vector<unsigned char>{4, 3, 2, 1}));
  EXPECT_EQ(Vec(CGost28147::ConvertToByte(std::int16_t{-2})), (std::vector<unsigned char>{0xFE, 0xFF}));
  // The IEEE 754 bits of 1.0 are 0x3FF0000000000000, written least significant byte first.
  EXPECT_EQ(Vec(CGost28147::ConvertToByte(1.0)),
            (std::vector<unsigned char>{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
  const unsigned char image[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(CGost28147::ConvertToLong(image), -1);

  EXPECT_EQ(CGost28147::roundTo(2.5, 1.0), 3.0);
  // Adding half a step and taking the floor rounds halves toward plus infinity: -2.5 becomes
  // floor(-2.0) = -2.
  EXPECT_EQ(CGost28147::roundTo(-2.5, 1.0), -2.0);
  EXPECT_DOUBLE_EQ(CGost28147::roundTo(1.23456, 0.0001), 1.2346);
}
