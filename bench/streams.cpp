// Throughput of the deflate and AES-128-CTR stream layers next to the raw
// libraries on the same bytes (16 MiB of semi-compressible data).
#include <base/Crypto.h>
#include <base/EosStream.h>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// Each benchmark pushes the same generated bytes through one path and reports bytes of plain data
// per second, so raw and stream figures compare directly. The inputs are built once, on first use,
// and fetched before the timed loops, which keeps their generation out of the results. A stream
// benchmark sets up a memory stream over a preallocated buffer, wraps it in a deflate or cipher
// stream and moves the data in 64 KB pieces. The raw benchmarks hand the whole buffer to zlib or
// EVP in one call. Every library or stream status goes through one check that throws, so a failed
// call can't pass as a fast run.
constexpr size_t kDataSize = 16u << 20;
constexpr int64_t kPiece = 65536;  // what callers such as the package hand over at a time
const uint8_t kKey[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                          0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
const uint8_t kIv[16] = {};

using Bytes = std::vector<uint8_t>;

// Words from a small vocabulary mixed with pseudo-random bytes: compresses to
// roughly half.
const Bytes& Data() {
  // The lambda runs on the first call only; later calls return the same vector, so every benchmark
  // sees identical bytes.
  static const Bytes data = [] {
    static const char* const kWords[] = {"stream ", "window ", "block ", "deflate ", "counter ",
                                         "package ", "item ", "page ", "\n"};
    Bytes out;
    out.reserve(kDataSize);
    uint32_t state = 2463534242u;
    while (out.size() < kDataSize) {
      // A xorshift generator with a fixed, nonzero seed gives the same sequence in every run. The
      // seed must not be zero, because these shifts and XORs would then yield zero forever.
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      if (state % 4 == 0) {
        out.push_back(uint8_t(state >> 8));
      } else {
        // The size test inside the word loop cuts the last word short, so the result is exactly
        // kDataSize bytes. That makes it 256 whole pieces of 65,536 bytes, which
        // BM_FacadeAesCtrPieces relies on when it passes kPiece without a remainder.
        for (const char* w = kWords[(state >> 8) % 9]; *w && out.size() < kDataSize; ++w)
          out.push_back(uint8_t(*w));
      }
    }
    return out;
  }();
  return data;
}

// Nothing here catches the exception, so a failure ends the run instead of yielding a figure.
void Check(bool ok, const char* what) {
  if (!ok)
    throw std::runtime_error(what);
}

// A closed stream of kind 2 over `buffer`, holding `size` bytes.
IEosStream* Memory(Bytes& buffer, int64_t size) {
  // The stream works directly on the vector's storage, so the vector must outlive the stream and
  // must not be resized meanwhile. The capacity is the whole vector; `size` is 0 for writing and
  // the full length for reading.
  EosMemoryStreamParams params{buffer.data(), int64_t(buffer.size()), size};
  IEosStream* stream = nullptr;
  Check(CreateEosStream(EOS_KIND_MEMORY, &params, EOS_MODE_CLOSE, &stream) == EOS_OK, "memory stream");
  return stream;
}

std::unique_ptr<IEosStream> Deflate(IEosStream* inner, int32_t mode) {
  EosDeflateStreamParams params{inner, 0};
  IEosStream* stream = nullptr;
  Check(CreateEosStream(EOS_KIND_DEFLATE, &params, mode, &stream) == EOS_OK, "deflate stream");
  return std::unique_ptr<IEosStream>(stream);
}

std::unique_ptr<IEosStream> Cipher(IEosStream* inner, int32_t mode) {
  EosADMStreamParams params{inner, kKey, 16, u"AES-128-CTR", 0};
  IEosStream* stream = nullptr;
  Check(CreateEosStream(EOS_KIND_ADM, &params, mode, &stream) == EOS_OK, "cipher stream");
  return std::unique_ptr<IEosStream>(stream);
}

void WritePieces(IEosStream& stream, const Bytes& data) {
  // The last piece is whatever remains: 100,000 bytes would go as 65,536 and then 34,464.
  for (size_t at = 0; at < data.size(); at += kPiece)
    Check(stream.Write(data.data() + at, std::min<int64_t>(kPiece, int64_t(data.size() - at))) == EOS_OK,
          "write");
}

void ReadPieces(IEosStream& stream, Bytes& out) {
  for (size_t at = 0; at < out.size(); at += kPiece) {
    int64_t got = 0;
    Check(stream.Read(out.data() + at, std::min<int64_t>(kPiece, int64_t(out.size() - at)), got) == EOS_OK,
          "read");
  }
}

// Raw zlib at the stream's settings: level 9, zlib format.
size_t RawCompress(const Bytes& in, Bytes& out) {
  z_stream z{};
  Check(deflateInit2(&z, 9, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK, "deflateInit2");
  // zlib declares next_in without const by default, though deflate only reads from it.
  z.next_in = const_cast<uint8_t*>(in.data());
  z.avail_in = uInt(in.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  // A single Z_FINISH call reaches Z_STREAM_END only if the whole result fits in `out`, so callers
  // size it with compressBound.
  Check(deflate(&z, Z_FINISH) == Z_STREAM_END, "deflate");
  size_t size = z.total_out;
  deflateEnd(&z);
  return size;
}

const Bytes& Compressed() {
  static const Bytes packed = [] {
    Bytes out(compressBound(uLong(kDataSize)));
    // The argument is evaluated before resize runs, so the data is compressed into the full-sized
    // buffer and only then trimmed to the length produced.
    out.resize(RawCompress(Data(), out));
    return out;
  }();
  return packed;
}

void BM_RawZlibDeflate(benchmark::State& state) {
  const Bytes& data = Data();
  Bytes out(compressBound(uLong(data.size())));
  for (auto _ : state)
    benchmark::DoNotOptimize(RawCompress(data, out));
  state.SetBytesProcessed(int64_t(state.iterations() * data.size()));
}

void BM_DeflateStreamWrite(benchmark::State& state) {
  const Bytes& data = Data();
  Bytes buffer(compressBound(uLong(data.size())) * 2);
  for (auto _ : state) {
    auto stream = Deflate(Memory(buffer, 0), EOS_MODE_WRITE);
    WritePieces(*stream, data);
    // Closing is timed and checked too, so work or errors deferred until then still count.
    Check(stream->Close() == EOS_OK, "close");
  }
  state.SetBytesProcessed(int64_t(state.iterations() * data.size()));
}

void BM_RawZlibInflate(benchmark::State& state) {
  const Bytes& packed = Compressed();
  Bytes out(kDataSize);
  for (auto _ : state) {
    // uncompress takes the capacity in `size` and overwrites it with the length produced, so it is
    // set again for each iteration.
    uLongf size = uLongf(out.size());
    Check(uncompress(out.data(), &size, packed.data(), uLong(packed.size())) == Z_OK, "uncompress");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations() * kDataSize));
}

void BM_DeflateStreamRead(benchmark::State& state) {
  // A copy, because Memory takes a mutable buffer while Compressed returns a shared const one.
  Bytes packed = Compressed();
  Bytes out(kDataSize);
  for (auto _ : state) {
    auto stream = Deflate(Memory(packed, int64_t(packed.size())), EOS_MODE_READ);
    ReadPieces(*stream, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations() * kDataSize));
}

void RawAesCtr(const Bytes& in, Bytes& out) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int written = 0;
  // A null context stops the chain before any EVP call. CTR output is as long as its input, with
  // no padding, so no final call is needed. The context is set up on every call and is therefore
  // part of the timing.
  Check(ctx && EVP_EncryptInit_ex(ctx, EVP_aes_128_ctr(), nullptr, kKey, kIv) == 1 &&
            EVP_EncryptUpdate(ctx, out.data(), &written, in.data(), int(in.size())) == 1,
        "EVP");
  EVP_CIPHER_CTX_free(ctx);
}

void BM_RawEvpAesCtr(benchmark::State& state) {
  const Bytes& data = Data();
  Bytes out(data.size());
  for (auto _ : state) {
    RawAesCtr(data, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations() * data.size()));
}

// The crypto facade in the stream's 64 KB pieces, its output copied on as the
// stream must: the floor under the cipher stream.
void BM_FacadeAesCtrPieces(benchmark::State& state) {
  const Bytes& data = Data();
  Bytes out(data.size());
  for (auto _ : state) {
    for (size_t at = 0; at < data.size(); at += kPiece) {
      uint8_t counter[16] = {};
      // Each call starts a new encryption, so the counter has to be placed at this piece's first
      // 16-byte block. The block index goes big-endian into the last eight bytes: at 65,536 it is
      // 4,096, or 0x1000, giving counter[14] = 0x10 and counter[15] = 0.
      uint64_t block = at / 16;
      for (int i = 15; i >= 8; --i, block >>= 8)
        counter[i] = uint8_t(block);
      uint8_t* piece = nullptr;
      int length = 0;
      Check(Velmont_Encrypt(data.data() + at, int(kPiece), kKey, 16, counter, 16, &piece, &length,
                            VelmontAesCtr) == VelmontOk,
            "Velmont_Encrypt");
      std::memcpy(out.data() + at, piece, size_t(length));
      // Each call hands back a buffer that the caller must free.
      std::free(piece);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations() * data.size()));
}

void BM_AesCtrStreamWrite(benchmark::State& state) {
  const Bytes& data = Data();
  Bytes buffer(data.size());
  for (auto _ : state) {
    auto stream = Cipher(Memory(buffer, 0), EOS_MODE_WRITE);
    WritePieces(*stream, data);
    Check(stream->Close() == EOS_OK, "close");
  }
  state.SetBytesProcessed(int64_t(state.iterations() * data.size()));
}

void BM_AesCtrStreamRead(benchmark::State& state) {
  Bytes cipher(kDataSize);
  // The ciphertext comes from EVP, not from the cipher stream, so the comparison after the loop
  // checks the stream against an independent implementation.
  RawAesCtr(Data(), cipher);
  Bytes out(kDataSize);
  for (auto _ : state) {
    auto stream = Cipher(Memory(cipher, int64_t(cipher.size())), EOS_MODE_READ);
    ReadPieces(*stream, out);
    benchmark::DoNotOptimize(out.data());
  }
  // Compared once, outside the timed loop, on the output of the last iteration.
  if (std::memcmp(out.data(), Data().data(), kDataSize) != 0)
    state.SkipWithError("decrypted bytes differ");
  state.SetBytesProcessed(int64_t(state.iterations() * kDataSize));
}

BENCHMARK(BM_RawZlibDeflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeflateStreamWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawZlibInflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeflateStreamRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawEvpAesCtr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FacadeAesCtrPieces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AesCtrStreamWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AesCtrStreamRead)->Unit(benchmark::kMillisecond);

} // namespace
