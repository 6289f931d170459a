/*
 * Writes schemas and XML into a scratch folder and runs the file-level coder over them. Load turns
 * a builder into a SchemaRef, Encode makes name.sxc from XML text, and Decode turns that file back
 * into a string. They meet only through the folder and the name, so Decode needs an earlier Encode
 * of that name or a file the test wrote itself.
 */
#pragma once
// Fixture of the SXC tests: a small schema that uses every construct the coder
// knows (attributes of each type, mixed text, a repeated choice, an all group,
// counted and fixed repeats, two roots), and helpers to encode and decode.
#include <base/BinarySchema.h>
#include <base/FileStream.h>
#include <base/Sxc.h>
#include <base/XmlPlainWriter.h>
#include <base/XmlReader.h>

#include <gtest/gtest.h>

#include "BsgBuilder.h"
#include "TestFiles.h"

inline BsgBuilder BookSchema() {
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
  int item = b.Element("item", B::kNone, 0, -1);
  b.Attr(item, b.Attribute("n", B::kInt, true));
  // Exactly two, so the coded body holds neither a presence bit nor a run length for it.
  int fixed = b.Element("fixed", B::kNone, 2, 2);
  b.Child(doc, head).Child(doc, body).Child(body, p).Child(body, img).Child(p, bold);
  b.Child(doc, all).Child(all, x).Child(all, y).Child(doc, item).Child(doc, fixed);
  int alt = b.Element("alt", B::kText);
  // The layout test finds doc at root position 1, after alt, although it is added first.
  b.Root(doc).Root(alt);
  return b;
}

class SxcTest : public ::testing::Test {
protected:
  ScratchFolder folder;

  SchemaRef Load(const BsgBuilder& builder, const std::string& name = "schema.bsg") {
    SchemaRef ref;
    auto path = builder.Write(folder / name);
    // EXPECT, since gtest's ASSERT macros cannot be used in a function returning a value; callers
    // check the result themselves.
    EXPECT_TRUE(LoadBinarySchema(U16(path).c_str(), ref));
    return ref;
  }
  // Encodes `xml`; returns the encoder's result and what it printed.
  bool Encode(const SchemaRef& schema, const std::string& xml, const std::string& name, std::string* printed = nullptr) {
    WriteFile(folder / (name + ".xml"), xml);
    // gtest allows one stdout capture at a time, so a test must not hold its own around this call.
    testing::internal::CaptureStdout();
    bool ok = SxcEncodeFile(U16(folder / (name + ".xml")).c_str(), schema, U16(folder / (name + ".sxc")).c_str());
    std::string out = testing::internal::GetCapturedStdout();
    if (printed)
      *printed = out;
    return ok;
  }
  // The output is read back even when decoding fails, so xml then holds whatever was written
  // before the stop.
  bool Decode(const SchemaRef& schema, const std::string& name, std::string* xml) {
    auto out = folder / (name + ".out.xml");
    bool ok;
    {
      // The block destroys the writer, then its stream, before the file is read.
      CFileStream stream(false, U16(out).c_str());
      CXmlPlainWriter writer(&stream);
      ok = SxcDecodeFile(&writer, U16(folder / (name + ".sxc")).c_str(), schema);
    }
    *xml = ReadFile(out);
    return ok;
  }
  // Canonical XML evens out attribute order and empty-element tags, so documents can be compared
  // as text.
  std::string Canonical(const std::filesystem::path& path) {
    std::string out;
    EXPECT_EQ(RunCommand("xmllint --c14n '" + path.string() + "'", &out), 0) << path;
    return out;
  }
};
