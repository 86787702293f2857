#include "cipher/gost28147.h"

#include <cmath>
#include <cstring>

namespace {

// Substitution rows pi0..pi7 of the 64-bit block cipher of GOST R 34.12-2015
// ("Magma"); row j replaces the 4-bit group j of a word (group 0 = bits 0-3).
//
// Byte orders against that standard: the pair (N1, N2) is (low, high) half of
// the standard's 64-bit block a1||a0, i.e. N1 = a0 and N2 = a1, and MainStep is
// its round G[k]. Key word K0 is the standard's first round key K1, the most
// significant 32 bits of the 256-bit key as written in hex. So for the key
// ffeeddcc...fcfdfeff, K0 = 0xffeeddcc and K7 = 0xfcfdfeff; the block
// fedcba9876543210 is the pair (0x76543210, 0xfedcba98), which is also what
// DoTrans reads from its least-significant-first byte image 10 32 54 76 98 ba
// dc fe; and CryptStep's result (0xc2d8ca3d, 0x4ee901e5) is the ciphertext
// 4ee901e5c2d8ca3d.
constexpr unsigned char kSubst[8][16] = {
    {12, 4, 6, 2, 10, 5, 11, 9, 14, 8, 13, 7, 0, 3, 15, 1},
    {6, 8, 2, 3, 9, 10, 5, 12, 1, 14, 4, 7, 11, 13, 0, 15},
    {11, 3, 5, 8, 2, 15, 10, 13, 14, 1, 7, 4, 12, 9, 6, 0},
    {12, 8, 2, 1, 13, 4, 15, 6, 7, 0, 10, 5, 3, 14, 9, 11},
    {7, 15, 5, 10, 8, 1, 6, 13, 0, 9, 3, 14, 11, 4, 2, 12},
    {5, 13, 15, 6, 9, 2, 12, 10, 11, 7, 8, 1, 4, 3, 14, 0},
    {8, 14, 2, 5, 6, 9, 1, 12, 15, 4, 11, 0, 13, 10, 3, 7},
    {1, 7, 14, 13, 0, 5, 8, 3, 4, 15, 10, 6, 9, 12, 11, 2},
};

// The substitution and the 11-bit rotation folded together: byte b of a word
// (bits 8b..8b+7) goes through rows 2b and 2b+1 and lands rotated, so a round
// function is four lookups XORed. Built by the compiler.
struct RoundTables {
  std::uint32_t byByte[4][256];
};

constexpr std::uint32_t RotateLeft11(std::uint32_t s) { return (s << 11) | (s >> 21); }

constexpr RoundTables MakeRoundTables() {
  RoundTables t{};
  for (int b = 0; b < 4; ++b) {
    for (std::uint32_t v = 0; v < 256; ++v) {
      const std::uint32_t low = kSubst[2 * b][v & 0xF];
      const std::uint32_t high = kSubst[2 * b + 1][v >> 4];
      t.byByte[b][v] = RotateLeft11(((high << 4) | low) << (8 * b));
    }
  }
  return t;
}

constexpr RoundTables kRound = MakeRoundTables();

// Substitution and rotation of one round's sum, XORed into `into`. A round
// is latency bound: the lookups are joined as a tree whose order follows when
// each index is ready (bytes 0, 1 and 3 take one instruction, byte 2 two), and
// the empty asm statements keep the compiler from folding the tree back into
// one chain of four XORs.
inline __attribute__((always_inline)) std::uint32_t Round(std::uint32_t into, std::uint32_t sum) {
  std::uint32_t outer = into ^ kRound.byByte[3][sum >> 24];
  std::uint32_t inner = kRound.byByte[0][sum & 0xFF] ^ kRound.byByte[1][(sum >> 8) & 0xFF];
  std::uint32_t middle = kRound.byByte[2][(sum >> 16) & 0xFF];
  asm("" : "+r"(outer), "+r"(inner), "+r"(middle));
  std::uint32_t late = outer ^ middle;
  asm("" : "+r"(late));
  return late ^ inner;
}

// The 32 rounds on halves held in registers, unrolled. Two rounds a step: the
// first writes its result into b, the second into a, which is each round's
// exchange of the halves without moving a word; after an even count of rounds
// (a, b) is again the pair's order.
inline __attribute__((always_inline)) void Encipher(const std::uint32_t* key, std::uint32_t& n1,
                                                    std::uint32_t& n2) {
  std::uint32_t a = n1, b = n2;
#pragma GCC unroll 12
  for (int i = 0; i < 12; ++i) {
    const int k = (2 * i) % 8;
    b = Round(b, a + key[k]);
    a = Round(a, b + key[k + 1]);
  }
#pragma GCC unroll 4
  for (int k = 7; k > 0; k -= 2) {
    b = Round(b, a + key[k]);
    a = Round(a, b + key[k - 1]);
  }
  n1 = a;
  n2 = b;
}

// synchro := CryptStep(synchro), without the call through the export table.
inline void EncipherInPlace(const std::uint32_t* key, CGost28147::Pair& synchro) {
  std::uint32_t n1 = synchro[0], n2 = synchro[1];
  Encipher(key, n1, n2);
  synchro = {n2, n1};
}

// The synchronisation value every object starts from. Data enciphered by one
// build is read by another only while this stays the same.
const CGost28147::Pair kSynchro = {0x1F3A5C7Eu, 0x9B8D6E42u};

std::uint64_t ReadLe(const unsigned char* bytes, int count) {
  std::uint64_t v = 0;
  for (int i = count - 1; i >= 0; --i) v = (v << 8) | bytes[i];
  return v;
}

void WriteLe(unsigned char* bytes, std::uint64_t v, int count) {
  for (int i = 0; i < count; ++i, v >>= 8) bytes[i] = static_cast<unsigned char>(v);
}

bool FitsResult(int length) { return length >= 0 && length <= CGost28147::Bytes::kCapacity; }

}  // namespace

CGost28147::CGost28147(const std::uint32_t (&keyWords)[8]) : synchro(kSynchro) {
  std::memcpy(key, keyWords, sizeof key);
}

CGost28147::~CGost28147() = default;

CGost28147& CGost28147::operator=(const CGost28147& other) = default;

CGost28147::Pair& CGost28147::MainStep(Pair& n, std::uint32_t keyWord) {
  const std::uint32_t s = Round(n[1], n[0] + keyWord);
  n[1] = n[0];
  n[0] = s;
  return n;
}

CGost28147::Pair CGost28147::CryptStep(Pair& n) const {
  std::uint32_t n1 = n[0], n2 = n[1];
  Encipher(key, n1, n2);
  n = {n1, n2};
  return {n2, n1};
}

CGost28147::Pair CGost28147::Exchange(const Pair& n) { return {n[1], n[0]}; }

// Not the standard's counter: the second constant is 0x01010102 and both words
// wrap modulo 2^32. Stored data depends on it.
CGost28147::Pair CGost28147::S0AndS1(const Pair& n) {
  return {n[0] + 0x01010101u, n[1] + 0x01010102u};
}

CGost28147::Pair CGost28147::Crypt(const Pair& data, const Pair& gamma) {
  return {data[0] ^ gamma[0], data[1] ^ gamma[1]};
}

unsigned char CGost28147::Crypt(unsigned char b, const Pair& gamma) {
  // gamma is normally synchro itself: take the mask before synchro moves on.
  const std::uint32_t g = gamma[0];
  EncipherInPlace(key, synchro);
  return static_cast<unsigned char>(b ^ (g & 0xFF));
}

// Whole 8-byte blocks are masked with the bare counter and only the trailing
// bytes run the block cipher again, one byte per CryptStep. That is the
// library's own mode, fixed so that what it enciphered deciphers again.
CGost28147::Bytes CGost28147::DoTrans(const unsigned char* data, int length) {
  Bytes out;
  if (!FitsResult(length)) return out;
  EncipherInPlace(key, synchro);
  int p = 0;
  for (; length - p >= 8; p += 8) {
    synchro = S0AndS1(synchro);
    WriteLe(out.m_data + p, ReadLe(data + p, 4) ^ synchro[0], 4);
    WriteLe(out.m_data + p + 4, ReadLe(data + p + 4, 4) ^ synchro[1], 4);
  }
  for (; p < length; ++p) {
    synchro = S0AndS1(synchro);
    out.m_data[p] = Crypt(data[p], synchro);
  }
  out.m_length = length;
  return out;
}

CGost28147::Bytes CGost28147::DoCrypt(const unsigned char* data, int length) {
  return DoTrans(data, length);
}

CGost28147::Bytes CGost28147::DoDecrypt(const unsigned char* data, int length) {
  return DoTrans(data, length);
}

CGost28147::Bytes CGost28147::EnCrypt(std::int16_t value) {
  const Bytes image = ConvertToByte(value);
  return DoCrypt(image.GetData(), image.GetLength());
}

CGost28147::Bytes CGost28147::EnCrypt(std::int32_t value) {
  const Bytes image = ConvertToByte(value);
  return DoCrypt(image.GetData(), image.GetLength());
}

CGost28147::Bytes CGost28147::EnCrypt(double value) {
  const Bytes image = ConvertToByte(value);
  return DoCrypt(image.GetData(), image.GetLength());
}

CGost28147::Bytes CGost28147::EnCrypt(const char* text, int length) {
  if (!FitsResult(length)) return Bytes();
  unsigned char buffer[Bytes::kCapacity] = {};
  if (length > 0) std::memcpy(buffer, text, length);
  return DoCrypt(buffer, length);
}

std::int16_t CGost28147::DeCryptShort(const unsigned char* bytes, int length) {
  return length == 2 ? ConvertToShort(DoDecrypt(bytes, 2).GetData()) : 0;
}

std::int32_t CGost28147::DeCryptLong(const unsigned char* bytes, int length) {
  return length == 4 ? ConvertToLong(DoDecrypt(bytes, 4).GetData()) : 0;
}

double CGost28147::DeCryptDouble(const unsigned char* bytes, int length) {
  return length == 8 ? roundTo(ConvertToDouble(DoDecrypt(bytes, 8).GetData()), 0.0001) : 0.0;
}

std::string CGost28147::DeCryptChar(const unsigned char* bytes, int length) {
  const Bytes plain = DoDecrypt(bytes, length);
  const char* text = reinterpret_cast<const char*>(plain.GetData());
  return std::string(text, strnlen(text, plain.GetLength()));
}

CGost28147::Bytes CGost28147::Image(std::uint64_t bits, int count) {
  Bytes out;
  WriteLe(out.m_data, bits, count);
  out.m_length = count;
  return out;
}

CGost28147::Bytes CGost28147::ConvertToByte(std::int16_t value) {
  return Image(static_cast<std::uint16_t>(value), 2);
}

CGost28147::Bytes CGost28147::ConvertToByte(std::int32_t value) {
  return Image(static_cast<std::uint32_t>(value), 4);
}

CGost28147::Bytes CGost28147::ConvertToByte(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return Image(bits, 8);
}

std::int16_t CGost28147::ConvertToShort(const unsigned char* bytes) {
  return static_cast<std::int16_t>(ReadLe(bytes, 2));
}

std::int32_t CGost28147::ConvertToLong(const unsigned char* bytes) {
  return static_cast<std::int32_t>(ReadLe(bytes, 4));
}

double CGost28147::ConvertToDouble(const unsigned char* bytes) {
  const std::uint64_t bits = ReadLe(bytes, 8);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

double CGost28147::roundTo(double value, double step) {
  return std::floor((value + step / 2) / step) * step;
}
