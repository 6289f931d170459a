// The SXC decoder over hostile files. The first byte chooses the schema; the
// rest is the file, whose schema identifier is set to the chosen schema's so
// that the decoding gets past the header.
#include <base/FileStream.h>
#include <base/Sxc.h>
#include <base/XmlPlainWriter.h>
#include <platform/CodePage.h>
#include <platform/TempNames.h>

#include "FuzzSchemas.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Files {
  std::string nativeInput, nativeOutput;
  std::u16string input, output;
  Files() {
    std::error_code ec;
    nativeInput = platform::CreateTempFile("", "fuzz_sxc", ec);
    nativeOutput = platform::CreateTempFile("", "fuzz_sxc", ec);
    input = platform::Utf8ToUtf16(nativeInput).value_or(u"");
    output = platform::Utf8ToUtf16(nativeOutput).value_or(u"");
  }
  ~Files() {
    std::remove(nativeInput.c_str());
    std::remove(nativeOutput.c_str());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Files files;
  if (size < 1 || files.input.empty() || files.output.empty())
    return 0;
  const SchemaRef& schema = fuzzschema::Schema(data[0]);
  std::vector<uint8_t> file(data + 1, data + size);
  if (file.size() >= 25)
    std::memcpy(file.data() + 9, schema.id, 16);
  if (FILE* f = std::fopen(files.nativeInput.c_str(), "wb")) {
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
  }
  try {
    CFileStream output(false, files.output.c_str());
    CXmlPlainWriter writer(&output);
    SxcDecodeFile(&writer, files.input.c_str(), schema);
  } catch (...) {
  }
  return 0;
}
