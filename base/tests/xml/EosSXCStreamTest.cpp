/*
 * Sends XML through a decorator stream that encodes it to SXC bytes in an inner file on writing
 * and decodes them on reading. Writes are only collected: encoding, and with it a schema error,
 * comes at Flush or Close, so a writer is closed before a second decorator reads the same file. A
 * decorator takes over the inner stream it is given. Several tests count the files in the scratch
 * folder to show that no temporary ones stay behind.
 */
#include <base/EosSXCStream.h>
#include <base/EosStream.h>

#include "SxcFixture.h"

#include <memory>

namespace {

class EosSXCStreamTest : public SxcTest {
protected:
  void SetUp() override {
    Load(BookSchema());
    schemaPath = U16(folder / "schema.bsg");
    tempFolder = U16(folder.Path());
    WriteFile(folder / "inner.sxc", "");
    innerPath = U16(folder / "inner.sxc");
  }

  // A new file stream on the file that holds the SXC bytes.
  IEosStream* Inner() {
    EosFileStreamParams params{innerPath.c_str(), 0};
    IEosStream* stream = nullptr;
    EXPECT_EQ(CreateEosStream(EOS_KIND_FILE, &params, EOS_MODE_CLOSE, &stream), EOS_OK);
    return stream;
  }
  // A decorator over the file, made by the stream factory.
  std::unique_ptr<IEosStream> Over() {
    // The factory clears params.inner once it has the file stream, so the test holds no pointer to
    // it and must not delete it.
    EosSXCStreamParams params{Inner(), schemaPath.c_str(), tempFolder.c_str()};
    IEosStream* stream = nullptr;
    EXPECT_EQ(CreateEosStream(EOS_KIND_SXC, &params, EOS_MODE_CLOSE, &stream), EOS_OK);
    EXPECT_EQ(params.inner, nullptr);
    return std::unique_ptr<IEosStream>(stream);
  }
  std::string InnerBytes() { return ReadFile(folder / "inner.sxc"); }
  // Reads at most 100000 bytes in one call. Shorter content still returns EOS_OK, and the count
  // trims the string; longer content would be cut, so a large document needs its own buffer.
  std::string ReadAll(IEosStream& stream) {
    std::string out(100000, '\0');
    int64_t got = 0;
    EXPECT_EQ(stream.Read(out.data(), int64_t(out.size()), got), EOS_OK);
    out.resize(size_t(got));
    return out;
  }
  // The default-constructed iterator is the end mark, so the distance is the number of entries. At
  // rest that is two: schema.bsg and inner.sxc.
  size_t FilesInFolder() { return size_t(std::distance(std::filesystem::directory_iterator(folder.Path()), {})); }

  std::u16string schemaPath, tempFolder, innerPath;
};

const char kDocument[] = "<doc id=\"3\"><head>h</head><y>2.5</y><item n=\"1\"/><fixed/><fixed/></doc>";
// The decoder adds an XML declaration and writes an empty element as a start and an end tag, so
// the text differs from what was written though the content is the same.
const char kDecoded[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><doc id=\"3\"><head>h</head><y>2.5</y><item n=\"1\"></item>"
    "<fixed></fixed><fixed></fixed></doc>";

TEST_F(EosSXCStreamTest, WritesSxcAndReadsTheXmlBack) {
  {
    auto stream = Over();
    ASSERT_EQ(stream->Open(EOS_MODE_WRITE), EOS_OK);
    ASSERT_EQ(stream->Write(kDocument, int64_t(sizeof kDocument - 1)), EOS_OK);
    EXPECT_EQ(stream->GetSize(), int64_t(sizeof kDocument - 1));
    EXPECT_EQ(stream->Close(), EOS_OK);
  }
  EXPECT_EQ(InnerBytes().substr(0, 5), "??SXC");
  auto reader = Over();
  ASSERT_EQ(reader->Open(EOS_MODE_READ), EOS_OK);
  // The decoded length is not known until the content has been read, hence -1 here and the real
  // size after ReadAll.
  EXPECT_EQ(reader->GetSize(), -1);
  EXPECT_EQ(ReadAll(*reader), kDecoded);
  EXPECT_EQ(reader->GetSize(), int64_t(sizeof kDecoded - 1));
  EXPECT_EQ(reader->Rewind(), EOS_OK);
  EXPECT_EQ(ReadAll(*reader), kDecoded);
  EXPECT_EQ(reader->GetKind(), EOS_KIND_SXC);
  EXPECT_EQ(FilesInFolder(), 2u) << "temporary files are gone";
}

TEST_F(EosSXCStreamTest, DocumentBreakingTheSchemaFailsTheFlushAndKeepsTheInner) {
  auto stream = Over();
  ASSERT_EQ(stream->Open(EOS_MODE_WRITE), EOS_OK);
  ASSERT_EQ(stream->Write("<doc/>", 6), EOS_OK);
  testing::internal::CaptureStdout();
  EXPECT_EQ(stream->Flush(), EOS_E_ENCODE);
  testing::internal::GetCapturedStdout();
  stream->Close();
  EXPECT_EQ(InnerBytes(), "");
  // Counted while the stream object still exists, so the temporary files must be gone by Close and
  // not only by the destructor.
  EXPECT_EQ(FilesInFolder(), 2u);
}

TEST_F(EosSXCStreamTest, WriteAfterFlushStartsTheContentAnew) {
  auto stream = Over();
  ASSERT_EQ(stream->Open(EOS_MODE_WRITE), EOS_OK);
  ASSERT_EQ(stream->Write("<alt>one</alt>", 14), EOS_OK);
  ASSERT_EQ(stream->Flush(), EOS_OK);
  // The flush has already encoded the first element. This write drops it instead of adding to it,
  // and the close replaces the inner bytes.
  ASSERT_EQ(stream->Write("<alt>two</alt>", 14), EOS_OK);
  ASSERT_EQ(stream->Close(), EOS_OK);
  auto reader = Over();
  ASSERT_EQ(reader->Open(EOS_MODE_READ), EOS_OK);
  EXPECT_EQ(ReadAll(*reader), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><alt>two</alt>");
}

TEST_F(EosSXCStreamTest, LargeDocumentSpansSeveralBlocks) {
  std::string xml = "<doc id=\"1\"><y>1</y>";
  for (int i = 0; i < 20000; ++i)
    xml += "<item n=\"" + std::to_string(i) + "\"/>";
  xml += "<fixed/><fixed/></doc>";
  ASSERT_GT(xml.size(), size_t(3 * 65536));
  {
    auto stream = Over();
    ASSERT_EQ(stream->Open(EOS_MODE_WRITE), EOS_OK);
    for (size_t at = 0; at < xml.size(); at += 1000)
      ASSERT_EQ(stream->Write(xml.data() + at, int64_t(std::min<size_t>(1000, xml.size() - at))), EOS_OK);
    ASSERT_EQ(stream->Close(), EOS_OK);
  }
  EXPECT_LT(InnerBytes().size(), xml.size() / 4);
  auto reader = Over();
  ASSERT_EQ(reader->Open(EOS_MODE_READ), EOS_OK);
  // Spelling out the end tag turns the last 3 characters of an item into 9, so some 329000 bytes
  // grow to about 449000, which twice the source length holds.
  std::string decoded(xml.size() * 2, '\0');
  int64_t got = 0;
  EXPECT_EQ(reader->Read(decoded.data(), int64_t(decoded.size()), got), EOS_OK);
  decoded.resize(size_t(got));
  EXPECT_NE(decoded.find("<item n=\"19999\"></item><fixed>"), std::string::npos);
}

TEST_F(EosSXCStreamTest, DamagedOrEmptyInner) {
  {
    auto reader = Over();
    ASSERT_EQ(reader->Open(EOS_MODE_READ), EOS_OK);
    int32_t byte = 0;
    EXPECT_EQ(reader->PeekByte(byte), EOS_OK);
    EXPECT_EQ(byte, -1) << "an empty inner stream reads as empty content";
  }
  // The length is given because the literal holds zero bytes: 5 + 4 + 7 = 16. Without it the
  // string would end after the byte 0x01.
  WriteFile(folder / "inner.sxc", std::string("??SXC\x01\x00\x00\x00garbage", 16));
  auto reader = Over();
  ASSERT_EQ(reader->Open(EOS_MODE_READ), EOS_OK);
  char buffer[16];
  int64_t got = 0;
  // Open succeeded on the damaged bytes; the damage shows at the first read.
  EXPECT_EQ(reader->Read(buffer, 16, got), EOS_E_DECODE);
  EXPECT_EQ(FilesInFolder(), 2u);
}

TEST_F(EosSXCStreamTest, ConstructionErrors) {
  struct Case {
    const char16_t* schema;
    const char16_t* folder;
    const char* message;
  };
  // Null is told apart from empty and is checked first: a null schema with an empty folder yields
  // the message for null.
  const Case cases[] = {
      {nullptr, u"", "CEosSXCStream -- Cannot Decorate Stream - Arguments Error!"},
      {u"s.bsg", nullptr, "CEosSXCStream -- Cannot Decorate Stream - Arguments Error!"},
      {u"", u"", "CEosSXCStream -- Cannot Decorate Stream - Argument path is empty!"},
  };
  for (const Case& c : cases) {
    IEosStream* view = Inner();
    try {
      CEosSXCStream stream(view, c.schema, c.folder);
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    // The pointer is cleared even when the constructor throws, so the caller has nothing left to
    // delete.
    EXPECT_EQ(view, nullptr);
  }
  IEosStream* view = Inner();
  // A schema that cannot be loaded is no construction error: it shows at the flush, with the same
  // code as a document that breaks its schema.
  CEosSXCStream noSchema(view, u"/nonexistent/schema.bsg", tempFolder.c_str());
  ASSERT_EQ(noSchema.Open(EOS_MODE_WRITE), EOS_OK);
  noSchema.Write("<alt/>", 6);
  EXPECT_EQ(noSchema.Flush(), EOS_E_ENCODE);
  EXPECT_EQ(noSchema.Open(EOS_MODE_READ_WRITE), EOS_E_BAD_MODE);
}

}  // namespace
