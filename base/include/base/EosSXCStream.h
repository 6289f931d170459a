#pragma once
// CEosSXCStream (kind 4): XML text to and from the binary SXC form, over an
// inner stream that holds the SXC bytes. Writing keeps the whole XML document
// in memory and codes it when flushed or closed; a document that does not fit
// the schema gives EOS_E_ENCODE and leaves the inner stream as it was before
// the flush. Reading decodes the whole inner stream at the first read
// (EOS_E_DECODE for damaged data). Both directions code in memory; a part
// whose XML or coded form passes the memory bound is coded through two
// temporary files in the stream's temporary folder, deleted on every path.
#include <base/EosStreamDecorator.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SxcCodec;

class CEosSXCStream final : public CEosStreamDecorator {
public:
  // Takes `inner` (see CEosStreamDecorator). The schema is loaded from
  // `schemaPath`; a schema that fails to load shows as EOS_E_ENCODE or
  // EOS_E_DECODE later. An empty `tempFolder` means the private temporary
  // folder. Throws std::runtime_error for a null argument or an empty path.
  CEosSXCStream(IEosStream*& inner, const char16_t* schemaPath, const char16_t* tempFolder);
  ~CEosSXCStream() override;

  // Writing, or once the content was decoded: the XML size; -1 otherwise.
  int64_t GetSize() override;
  int32_t GetKind() override { return EOS_KIND_SXC; }
  IEosStream* Clone() override;

  void ResetBuffers() override;
  int32_t FillBuffer() override;
  int32_t FlushBuffer(bool final) override;
  bool KeepsAllBlocks() override { return true; }
  bool CanModify() override { return true; }

  // The memory bound of every SXC stream of the process (16 MB unless set).
  static size_t MemoryLimit();
  static void SetMemoryLimit(size_t bytes);

private:
  // True when the part was coded in memory (`code` tells how it ended);
  // false when it passes the memory bound.
  bool EncodeInMemory(int32_t& code);
  bool DecodeInMemory(int32_t& code);
  int32_t KeepContent(std::vector<uint8_t> content);

  std::u16string m_schemaPath;
  std::u16string m_tempFolder;
  std::string m_folder;
  std::unique_ptr<SxcCodec> m_codec;
  std::vector<uint8_t> m_content;
  bool m_haveContent = false;
};
