// The exported cipher class of Ketrin (and of its second build, Ambrel):
// GOST 28147-89 blocks in a gamming mode of the library's own.
//
// The mode is fixed byte for byte: whatever was enciphered with it must
// decipher the same, so the counter constants, byte orders and order of steps
// never change, even where they part from the standard's gamming. See
// cipher/README.md.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class __attribute__((visibility("default"))) CGost28147 {
 public:
  // Two 32-bit words: (N1, N2) of a block, or (S0, S1) of the counter.
  typedef std::array<std::uint32_t, 2> Pair;

  // A byte-string result, owned by the caller. At most 255 bytes; the bytes
  // past the length are zero.
  class Bytes {
   public:
    static constexpr int kCapacity = 255;
    int GetLength() const { return m_length; }
    const unsigned char* GetData() const { return m_data; }
    unsigned char operator[](int i) const { return m_data[i]; }

   private:
    friend class CGost28147;
    int m_length = 0;
    unsigned char m_data[kCapacity] = {};
  };

  explicit CGost28147(const std::uint32_t (&keyWords)[8]);
  CGost28147(const CGost28147&) = default;
  ~CGost28147();
  CGost28147& operator=(const CGost28147& other);

  // One round; n is changed in place and returned.
  static Pair& MainStep(Pair& n, std::uint32_t keyWord);
  // 32 rounds. n keeps the state after the last round; the result has its
  // halves exchanged back.
  Pair CryptStep(Pair& n) const;
  static Pair Exchange(const Pair& n);
  // The advanced counter.
  static Pair S0AndS1(const Pair& n);
  static Pair Crypt(const Pair& data, const Pair& gamma);
  // Masks b with the low byte of gamma's first word, then enciphers synchro.
  unsigned char Crypt(unsigned char b, const Pair& gamma);

  // The gamming transform; its own inverse on an object in the same state.
  // A length outside 0..255 transforms nothing and gives an empty result.
  Bytes DoTrans(const unsigned char* data, int length);
  Bytes DoCrypt(const unsigned char* data, int length);
  Bytes DoDecrypt(const unsigned char* data, int length);

  Bytes EnCrypt(std::int16_t value);
  Bytes EnCrypt(std::int32_t value);
  Bytes EnCrypt(double value);
  Bytes EnCrypt(const char* text, int length);

  // A wrong length gives 0 (or an empty text) and leaves synchro as it was.
  std::int16_t DeCryptShort(const unsigned char* bytes, int length);
  std::int32_t DeCryptLong(const unsigned char* bytes, int length);
  double DeCryptDouble(const unsigned char* bytes, int length);
  // The deciphered bytes up to the first zero byte.
  std::string DeCryptChar(const unsigned char* bytes, int length);

  // Byte images, least significant byte first.
  static Bytes ConvertToByte(std::int16_t value);
  static Bytes ConvertToByte(std::int32_t value);
  static Bytes ConvertToByte(double value);
  static std::int16_t ConvertToShort(const unsigned char* bytes);
  static std::int32_t ConvertToLong(const unsigned char* bytes);
  static double ConvertToDouble(const unsigned char* bytes);

  static double roundTo(double value, double step);

 private:
  static Bytes Image(std::uint64_t bits, int count);

  std::uint32_t key[8];
  Pair synchro;
};
