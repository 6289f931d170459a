// The schema-checked XML reader over hostile XML; accepted documents are
// decoded again. The first byte chooses the schema.
#include <base/FileStream.h>
#include <base/Sxc.h>
#include <base/XmlPlainWriter.h>
#include <base/XmlReader.h>
#include <platform/CodePage.h>
#include <platform/TempNames.h>

#include "FuzzSchemas.h"

#include <cstdio>
#include <string>

namespace {

struct Files {
  std::string folder;
  std::u16string input, sxc, output;
  Files() {
    std::error_code ec;
    folder = platform::CreateTempFolder("", "fuzz_xml", ec);
    input = platform::Utf8ToUtf16(folder + "/in.xml").value_or(u"");
    sxc = platform::Utf8ToUtf16(folder + "/out.sxc").value_or(u"");
    output = platform::Utf8ToUtf16(folder + "/out.xml").value_or(u"");
    // The reader reports rejected documents on standard output.
    std::freopen("/dev/null", "w", stdout);
  }
  ~Files() {
    for (const char* name : {"/in.xml", "/out.sxc", "/out.xml"})
      std::remove((folder + name).c_str());
    std::remove(folder.c_str());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Files files;
  if (size < 1 || files.folder.empty())
    return 0;
  const SchemaRef& schema = fuzzschema::Schema(data[0]);
  if (FILE* f = std::fopen((files.folder + "/in.xml").c_str(), "wb")) {
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
  }
  std::remove((files.folder + "/out.sxc").c_str());
  if (!SxcEncodeFile(files.input.c_str(), schema, files.sxc.c_str()))
    return 0;
  try {
    CFileStream output(false, files.output.c_str());
    CXmlPlainWriter writer(&output);
    SxcDecodeFile(&writer, files.sxc.c_str(), schema);
  } catch (...) {
  }
  return 0;
}
