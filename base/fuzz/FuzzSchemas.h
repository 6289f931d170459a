#pragma once
// Schemas of the SXC fuzz targets: a small one that uses every construct of
// the coder, and the generated schema of the richest subset and version when
// it lies beside the fuzzer (Resource/BinarySchema).
#include <base/BinarySchema.h>
#include <platform/CodePage.h>

#include "../tests/xml/BsgBuilder.h"

#include <cstring>
#include <filesystem>
#include <vector>

namespace fuzzschema {

inline std::vector<uint8_t> SmallSchemaBytes() {
  using B = BsgBuilder;
  B b;
  int doc = b.Element("doc", B::kNone);
  b.Attr(doc, b.Attribute("id", B::kInt, true))
      .Attr(doc, b.Attribute("title", B::kText, false))
      .Attr(doc, b.Attribute("scale", B::kReal, false))
      .Attr(doc, b.Attribute("flag", B::kBool, false));
  int head = b.Element("head", B::kText, 0, 1);
  int body = b.Group(B::kChoice, 0, -1);
  int p = b.Element("p", B::kText, 1, 1, true);
  int bold = b.Element("b", B::kText, 0, -1);
  int img = b.Element("img", B::kNone);
  b.Attr(img, b.Attribute("src", B::kText, true));
  int all = b.Group(B::kAll, 0, 1);
  int x = b.Element("x", B::kInt, 0, 1);
  int y = b.Element("y", B::kReal, 1, 1);
  int seq = b.Group(B::kSequence, 0, -1);
  int item = b.Element("item", B::kNone, 0, -1);
  b.Attr(item, b.Attribute("n", B::kInt, true));
  int fixed = b.Element("fixed", B::kNone, 2, 2);
  b.Child(doc, head).Child(doc, body).Child(body, p).Child(body, img).Child(p, bold);
  b.Child(doc, all).Child(all, x).Child(all, y).Child(doc, seq).Child(seq, item).Child(seq, head).Child(doc, fixed);
  int alt = b.Element("alt", B::kText);
  b.Root(doc).Root(alt);
  return b.Bytes();
}

// Index 0: the small schema; 1: the generated one when present (else the small one).
inline const SchemaRef& Schema(int which) {
  static SchemaRef refs[2];
  static bool loaded = [] {
    auto bytes = SmallSchemaBytes();
    std::memcpy(refs[0].id, bytes.data() + 22, 16);
    refs[0].schema = CacheSchema(refs[0].id, ParseBinarySchema(bytes.data(), bytes.size()));
    refs[1] = refs[0];
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    auto path = exe.parent_path() / "Resource" / "BinarySchema" / "QUIR_Full_v1.2.bsg";
    auto wide = platform::Utf8ToUtf16(path.string()).value_or(u"");
    SchemaRef generated;
    if (!ec && LoadBinarySchema(wide.c_str(), generated))
      refs[1] = generated;
    return true;
  }();
  (void)loaded;
  return refs[which & 1];
}

}  // namespace fuzzschema
