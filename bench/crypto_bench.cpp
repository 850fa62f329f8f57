// Speed of the cryptographic primitives beside Nettle and OpenSSL, in the same binary.
// Native only; the peers are never linked into the product. scripts/bench.sh runs it with
// repetitions in random order and prints the ratios (bench/summarize.py).
#include <benchmark/benchmark.h>
#include <nettle/cast128.h>
#include <nettle/sha1.h>
#include <openssl/cast.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/sha.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/archive_trailer.h"
#include "crypto/block_decryption.h"
#include "crypto/cast5.h"
#include "crypto/key_derivation.h"
#include "crypto/sha1.h"
#include "crypto/sha1_compress.h"

namespace {

const uint8_t kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
constexpr std::size_t kBlocks = 2048;  // 1 MiB per iteration
constexpr int kRounds = 65535;         // the largest iteration count a trailer holds

// The same pseudo-random bytes for every cipher: what an archive's blocks look like.
std::vector<uint8_t> CipherText() {
    std::vector<uint8_t> bytes(kBlocks * BlockSize);
    uint32_t state = 1;
    for (uint8_t& b : bytes) {
        state = state * 1103515245u + 12345u;
        b = static_cast<uint8_t>(state >> 16);
    }
    return bytes;
}

// --- one CAST5 block: chained, so each call waits for the one before (latency)

void OurCast5Encrypt(benchmark::State& state) {
    Cast5Context context;
    Cast5KeySetup(&context, kKey);
    uint8_t block[8] = {};
    for (auto _ : state) {
        Cast5Encrypt(&context, block, block);
        benchmark::DoNotOptimize(block);
    }
}
BENCHMARK(OurCast5Encrypt);

void NettleCast128Encrypt(benchmark::State& state) {
    cast128_ctx context;
    cast128_set_key(&context, kKey);
    uint8_t block[8] = {};
    for (auto _ : state) {
        cast128_encrypt(&context, 8, block, block);
        benchmark::DoNotOptimize(block);
    }
}
BENCHMARK(NettleCast128Encrypt);

void OpenSslCast5Encrypt(benchmark::State& state) {
    CAST_KEY key;
    CAST_set_key(&key, 16, kKey);
    uint8_t block[8] = {};
    for (auto _ : state) {
        CAST_ecb_encrypt(block, block, &key, CAST_ENCRYPT);
        benchmark::DoNotOptimize(block);
    }
}
BENCHMARK(OpenSslCast5Encrypt);

// --- block decryption against CFB-64 decryption by the peers, 1 MiB per iteration

void OurDecryptBlock(benchmark::State& state) {
    Cast5Context context;
    Cast5KeySetup(&context, kKey);
    ArchiveTrailer trailer = {};
    const std::vector<uint8_t> input = CipherText();
    std::vector<uint8_t> output(input.size());
    for (auto _ : state) {
        for (std::size_t n = 0; n < kBlocks; ++n) {
            DecryptBlock(&trailer, &context, static_cast<uint32_t>(n), &input[n * BlockSize],
                         &output[n * BlockSize]);
        }
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}
BENCHMARK(OurDecryptBlock);

// Nettle has no CFB-64 decryption of its own for CAST: the chain of single-block calls.
void NettleCfbDecrypt(benchmark::State& state) {
    cast128_ctx context;
    cast128_set_key(&context, kKey);
    const std::vector<uint8_t> input = CipherText();
    std::vector<uint8_t> output(input.size());
    for (auto _ : state) {
        uint8_t iv[8] = {};
        for (std::size_t at = 0; at < input.size(); at += 8) {
            uint8_t keystream[8];
            cast128_encrypt(&context, 8, keystream, iv);
            for (int k = 0; k < 8; ++k) output[at + k] = input[at + k] ^ keystream[k];
            std::memcpy(iv, &input[at], 8);
        }
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}
BENCHMARK(NettleCfbDecrypt);

void OpenSslCast5CfbDecrypt(benchmark::State& state) {
    // CAST5 lives in OpenSSL 3's legacy provider; loading it explicitly needs the default
    // provider loaded explicitly too. Both stay loaded for the rest of the run.
    static OSSL_PROVIDER* const legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    static OSSL_PROVIDER* const standard = OSSL_PROVIDER_load(nullptr, "default");
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "CAST5-CFB", nullptr);
    if (legacy == nullptr || standard == nullptr || cipher == nullptr) {
        state.SkipWithError("OpenSSL's legacy provider (CAST5) is not available");
        return;
    }
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    const uint8_t iv[8] = {};
    const std::vector<uint8_t> input = CipherText();
    std::vector<uint8_t> output(input.size() + 16);
    for (auto _ : state) {
        EVP_DecryptInit_ex(context, cipher, nullptr, kKey, iv);
        int length = 0;
        EVP_DecryptUpdate(context, output.data(), &length, input.data(),
                          static_cast<int>(input.size()));
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
    EVP_CIPHER_CTX_free(context);
    EVP_CIPHER_free(cipher);
}
BENCHMARK(OpenSslCast5CfbDecrypt);

// --- SHA-1 updates of one size

// The compression the machine gives (the SHA extensions where there are any), or the
// portable one for the second entry of each pair below.
class Compression {
   public:
    explicit Compression(bool portable)
        : before_(portable ? Sha1UseCompressor(Sha1CompressPortable) : Sha1ActiveCompressor()) {}
    ~Compression() { Sha1UseCompressor(before_); }

   private:
    Sha1Compressor before_;
};

void Sha1UpdateWith(benchmark::State& state, bool portable) {
    const Compression compression(portable);
    const std::vector<uint8_t> data(static_cast<std::size_t>(state.range(0)), 0x61);
    Sha1Context context = {};
    Sha1Init(&context);
    for (auto _ : state) Sha1Update(&context, data.data(), static_cast<uint32_t>(data.size()));
    benchmark::DoNotOptimize(Sha1Final(&context));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void OurSha1Update(benchmark::State& state) { Sha1UpdateWith(state, false); }
BENCHMARK(OurSha1Update)->Arg(1)->Arg(9)->Arg(101)->Arg(1 << 20);

void OurSha1UpdatePortable(benchmark::State& state) { Sha1UpdateWith(state, true); }
BENCHMARK(OurSha1UpdatePortable)->Arg(1)->Arg(9)->Arg(101)->Arg(1 << 20);

void NettleSha1Update(benchmark::State& state) {
    const std::vector<uint8_t> data(static_cast<std::size_t>(state.range(0)), 0x61);
    sha1_ctx context;
    sha1_init(&context);
    for (auto _ : state) sha1_update(&context, data.size(), data.data());
    uint8_t digest[20];
    sha1_digest(&context, 20, digest);
    benchmark::DoNotOptimize(digest);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(NettleSha1Update)->Arg(1)->Arg(9)->Arg(101)->Arg(1 << 20);

void OpenSslSha1Update(benchmark::State& state) {
    const std::vector<uint8_t> data(static_cast<std::size_t>(state.range(0)), 0x61);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha1(), nullptr);
    for (auto _ : state) EVP_DigestUpdate(context, data.data(), data.size());
    uint8_t digest[20];
    unsigned size = 0;
    EVP_DigestFinal_ex(context, digest, &size);
    benchmark::DoNotOptimize(digest);
    EVP_MD_CTX_free(context);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(OpenSslSha1Update)->Arg(1)->Arg(9)->Arg(101)->Arg(1 << 20);

// --- the key check as the OK button runs it: 65,535 rounds of passphrase and counter byte,
// with 8-, 100- and 765-byte passphrases (765: the field's 255 characters of 3 UTF-8 bytes)

void CheckPassphraseWith(benchmark::State& state, bool portable) {
    const Compression compression(portable);
    const std::string passphrase(static_cast<std::size_t>(state.range(0)), 'p');
    ArchiveTrailer trailer = {};
    trailer.iterationCount = kRounds;
    for (auto _ : state) {
        Cast5Context* key = nullptr;
        benchmark::DoNotOptimize(CheckPassphrase(passphrase.c_str(), &trailer, &key));
        ReleaseKeySchedule(key);
    }
}

void OurCheckPassphrase(benchmark::State& state) { CheckPassphraseWith(state, false); }
BENCHMARK(OurCheckPassphrase)->Arg(8)->Arg(100)->Arg(765)->Unit(benchmark::kMillisecond);

void OurCheckPassphrasePortable(benchmark::State& state) { CheckPassphraseWith(state, true); }
BENCHMARK(OurCheckPassphrasePortable)->Arg(8)->Arg(100)->Arg(765)->Unit(benchmark::kMillisecond);

// The peers fed exactly the same pieces: salt, then passphrase and counter byte per round.
void OpenSslSameDerivation(benchmark::State& state) {
    const std::string passphrase(static_cast<std::size_t>(state.range(0)), 'p');
    const uint8_t salt[8] = {};
    for (auto _ : state) {
        SHA_CTX context;
        SHA1_Init(&context);
        SHA1_Update(&context, salt, 8);
        uint8_t counter = 0;
        for (int round = 0; round < kRounds; ++round, ++counter) {
            SHA1_Update(&context, passphrase.data(), passphrase.size());
            SHA1_Update(&context, &counter, 1);
        }
        uint8_t digest[20];
        SHA1_Final(digest, &context);
        benchmark::DoNotOptimize(digest);
    }
}
BENCHMARK(OpenSslSameDerivation)->Arg(8)->Arg(100)->Arg(765)->Unit(benchmark::kMillisecond);

void NettleSameDerivation(benchmark::State& state) {
    const std::string passphrase(static_cast<std::size_t>(state.range(0)), 'p');
    const uint8_t salt[8] = {};
    for (auto _ : state) {
        sha1_ctx context;
        sha1_init(&context);
        sha1_update(&context, 8, salt);
        uint8_t counter = 0;
        for (int round = 0; round < kRounds; ++round, ++counter) {
            sha1_update(&context, passphrase.size(),
                        reinterpret_cast<const uint8_t*>(passphrase.data()));
            sha1_update(&context, 1, &counter);
        }
        uint8_t digest[20];
        sha1_digest(&context, 20, digest);
        benchmark::DoNotOptimize(digest);
    }
}
BENCHMARK(NettleSameDerivation)->Arg(8)->Arg(100)->Arg(765)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
