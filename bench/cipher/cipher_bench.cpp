// Throughput of the cipher: bytes a second, and 64-bit blocks run through the
// block cipher a second. The peer, OpenSSL's GOST provider enciphering
// magma-cbc in 256-byte buffers, runs in the same program so that both are
// measured under the same load.
#include <benchmark/benchmark.h>

#include <vector>

#include "cipher/gost28147.h"

#ifdef KVX_BENCH_OPENSSL_PEER
#include <openssl/evp.h>
#include <openssl/provider.h>
#endif

namespace {

const std::uint32_t kKey[8] = {0x01234567, 0x89abcdef, 0xfedcba98, 0x76543210,
                               0x0f1e2d3c, 0x4b5a6978, 0x8796a5b4, 0xc3d2e1f0};

// A transform of `length` bytes. The whole 8-byte blocks are only XORed with
// the counter; the block cipher runs once at the start and once for each of
// the last length mod 8 bytes.
void BM_DoTrans(benchmark::State& state) {
  const int length = static_cast<int>(state.range(0));
  const std::vector<unsigned char> data(length, 0x5A);
  CGost28147 cipher(kKey);
  for (auto _ : state) benchmark::DoNotOptimize(cipher.DoTrans(data.data(), length));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * length);
  state.counters["cipher_blocks"] = benchmark::Counter(static_cast<double>(state.iterations()) * (1 + length % 8),
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DoTrans)->Arg(8)->Arg(64)->Arg(255);

// One 64-bit block through the 32 rounds per call.
void BM_CryptStep(benchmark::State& state) {
  const CGost28147 cipher(kKey);
  CGost28147::Pair n = {0x76543210, 0xfedcba98};
  for (auto _ : state) {
    n = cipher.CryptStep(n);
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 8);
  state.counters["blocks"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CryptStep);

#ifdef KVX_BENCH_OPENSSL_PEER
// The peer: magma-cbc of OpenSSL's GOST provider, one EVP update per 256-byte
// buffer, as `openssl speed -provider gostprov -evp magma-cbc -bytes 256` runs it.
void BM_PeerOpenSslMagmaCbc(benchmark::State& state) {
  const int length = static_cast<int>(state.range(0));
  OSSL_PROVIDER* gost = OSSL_PROVIDER_load(nullptr, "gostprov");
  OSSL_PROVIDER* base = OSSL_PROVIDER_load(nullptr, "default");
  EVP_CIPHER* magma = gost ? EVP_CIPHER_fetch(nullptr, "magma-cbc", nullptr) : nullptr;
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  unsigned char key[32], iv[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (int i = 0; i < 32; ++i) key[i] = static_cast<unsigned char>(kKey[i / 4] >> (8 * (i % 4)));
  std::vector<unsigned char> in(length, 0x5A), out(length + 16);
  if (magma == nullptr || EVP_EncryptInit_ex2(context, magma, key, iv, nullptr) != 1) {
    state.SkipWithError("OpenSSL's GOST provider (package libengine-gost-openssl) is not installed");
  } else {
    EVP_CIPHER_CTX_set_padding(context, 0);
    for (auto _ : state) {
      int written = 0;
      if (EVP_EncryptUpdate(context, out.data(), &written, in.data(), length) != 1 || written != length) {
        state.SkipWithError("magma-cbc failed");
        break;
      }
      benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * length);
    state.counters["blocks"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * length / 8, benchmark::Counter::kIsRate);
  }
  EVP_CIPHER_CTX_free(context);
  EVP_CIPHER_free(magma);
  if (base) OSSL_PROVIDER_unload(base);
  if (gost) OSSL_PROVIDER_unload(gost);
}
BENCHMARK(BM_PeerOpenSslMagmaCbc)->Arg(256);
#endif

}  // namespace
