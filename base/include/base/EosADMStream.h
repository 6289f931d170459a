#pragma once
// CEosADMStream (kind 6): AES-128 in counter mode over an inner stream.
//
// Inner data: with the header flag, a 16-byte random initial counter block,
// made when data is first coded; then the ciphertext, exactly as long as the
// plain data. Without the flag the initial counter block is all zero and not
// stored. Plain block i (offset / 16) uses the initial block plus i, as a
// 128-bit big-endian number. Opening for writing empties the inner stream;
// a stream closed without data leaves it empty (no header).
#include <base/EosStreamDecorator.h>
#include <base/WideString.h>

#include <memory>

class CEosADMStream final : public CEosStreamDecorator {
public:
  // Takes `inner` (see CEosStreamDecorator). The first 16 key bytes are used,
  // a shorter key is padded with zeros. Throws std::runtime_error for a missing
  // key or name, or a cipher other than "AES-128-CTR".
  CEosADMStream(IEosStream*& inner, const uint8_t* key, int32_t keyLength, const char16_t* cipherName,
                bool header);
  ~CEosADMStream() override;

  int32_t Open(int32_t mode) override;
  int32_t Write(const void* data, int64_t count) override;
  // Writing: bytes written; reading: the inner size less the header; -1 when closed.
  int64_t GetSize() override;
  int32_t GetKind() override { return EOS_KIND_ADM; }
  IEosStream* Clone() override;

  void ResetBuffers() override;
  int32_t FillBuffer() override;
  int32_t FlushBuffer(bool final) override;
  bool KeepsAllBlocks() override { return false; }
  bool CanModify() override { return false; }

  static constexpr int32_t kKeyLength = 16;
  static constexpr int32_t kCounterBlockLength = 16;

private:
  int64_t HeaderLength() const { return m_header ? kCounterBlockLength : 0; }
  // Reading: `empty` is set for an inner stream without any data.
  int32_t LoadCounterBlock(bool& empty);
  void CounterBlockFor(int64_t blockIndex, uint8_t* counter) const;
  int32_t EncryptAndWrite(const uint8_t* data, int64_t length, int64_t blockIndex);

  bool m_header;
  uint8_t m_key[kKeyLength + 1] = {};
  int32_t m_keyLength = kKeyLength;
  CWideString m_cipherName;
  std::unique_ptr<uint8_t[]> m_decrypted;             // the read window
  int64_t m_decryptedLength = 0;
  std::unique_ptr<uint8_t[]> m_cipherText;            // scratch for encrypted blocks on write
  std::unique_ptr<uint8_t[]> m_counterBlock;          // initial counter block
  std::unique_ptr<uint8_t[]> m_work;
  uint8_t m_partial[kCounterBlockLength] = {};
  int32_t m_partialFree = kCounterBlockLength;        // 16: empty
};
