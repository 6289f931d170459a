// The Standard security handler: opening encrypted files that qpdf makes, the
// password callback, permissions and the checks of the encryption dictionary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "hul/HULKernel.h"

namespace {

namespace fs = std::filesystem;

// The title is the string that proves decryption, since the handler encrypts strings. The ID is
// there because the older key procedures mix its first part into the key.
const std::string kPlain = BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                     {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                                     {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"},
                                     {4, "<< /Title (Secret title) >>"}},
                                    "/Root 1 0 R /Info 4 0 R /ID [<0011> <0011>]");

// qpdf's encryption of kPlain with the given options; empty when qpdf is missing.
std::string Encrypt(const std::string& options)
{
    // Each call works in a folder of its own. If qpdf writes no output, nothing is read and the
    // empty result tells the caller.
    const std::string folder = MakeTempFolder("pdfsec");
    if (folder.empty())
        return {};
    const fs::path dir(folder);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before qpdf reads it.
    std::ofstream(dir / "in.pdf", std::ios::binary) << kPlain;
    int status = 0;
    RunCommand("qpdf --allow-weak-crypto --encrypt " + options + " -- " + (dir / "in.pdf").string() + " " +
                   (dir / "out.pdf").string() + " 2>/dev/null",
               &status);
    std::ifstream in(dir / "out.pdf", std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    fs::remove_all(dir);
    return out.str();
}

// The attempt number of each callback call, in order; an empty list means that no password was
// asked for.
std::vector<int32_t> g_attempts;
std::string g_answer;  // the password given on attempt 1
bool g_fill = false;   // fill all 260 bytes without a zero

// Only attempt 1 gets the chosen answer; 0 and 2 get "wrong". A right answer therefore leaves the
// attempts 0, 1, and a wrong one 0, 1, 2.
int Callback(void* record, const char16_t*)
{
    auto* r = static_cast<HULPasswordRecord*>(record);
    g_attempts.push_back(r->attempt);
    if (g_fill) {
        std::memset(r->password, 'a', sizeof(r->password));
        return 1;
    }
    std::snprintf(r->password, sizeof(r->password), "%s", r->attempt == 1 ? g_answer.c_str() : "wrong");
    return 1;
}

// Clears the shared callback state before each test and skips where qpdf is missing. The callback
// is registered for the whole process, so it is taken away again afterwards, or later tests would
// be asked for passwords.
class SecurityTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_attempts.clear();
        g_answer.clear();
        g_fill = false;
        // The shell prints the path of a command it finds and nothing otherwise, so empty output
        // means that qpdf is absent.
        if (RunCommand("command -v qpdf").empty())
            GTEST_SKIP() << "qpdf is needed";
    }
    void TearDown() override { HUL_SetCheckPwdCallbackFunc(nullptr); }
};

std::string Title(MemoryDoc& m)
{
    CHULObjectHandle info = m.doc.GetXRef()->GetTrailer().DictGet(PdfNames::Info);
    return info.DictGetByName("Title").GetStringBytes();
}

}  // namespace

TEST_F(SecurityTest, EveryKindOpensWithUserAndOwnerPassword)
{
    // The kinds run from 40-bit and 128-bit RC4, through version 4 with RC4 and AES-128, to the
    // two revisions of AES-256. Each has its own key procedure or cipher setup.
    const char* kinds[] = {"40", "128 --use-aes=n", "128 --force-V4 --use-aes=n", "128 --use-aes=y",
                           "256 --force-R5", "256"};
    HUL_SetCheckPwdCallbackFunc(Callback);
    for (const char* kind : kinds) {
        const std::string file = Encrypt(std::string("upw opw ") + kind);
        ASSERT_FALSE(file.empty()) << kind;
        for (const char* password : {"upw", "opw"}) {
            // The file is encrypted once per kind but opened twice, so the record starts anew for
            // each password.
            g_attempts.clear();
            g_answer = password;
            MemoryDoc m(file);
            ASSERT_TRUE(m.opened) << kind << " " << password;
            EXPECT_EQ((std::vector<int32_t>{0, 1}), g_attempts) << kind;
            EXPECT_EQ("Secret title", Title(m)) << kind;
            EXPECT_EQ(1, m.doc.GetPageCount());
        }
    }
}

TEST_F(SecurityTest, WrongPasswordsSeeAttemptsZeroOneAndTwo)
{
    // Three refusals end the opening: there is no attempt 3.
    HUL_SetCheckPwdCallbackFunc(Callback);
    g_answer = "still wrong";
    MemoryDoc m(Encrypt("upw opw 256"));
    EXPECT_FALSE(m.opened);
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2}), g_attempts);
}

TEST_F(SecurityTest, PasswordBufferWithoutZeroIsCutAt259Bytes)
{
    HUL_SetCheckPwdCallbackFunc(Callback);
    // Without a zero among the 260 bytes, a reader that looks for one would run past the record.
    // The cut password is wrong as well, so all three attempts are used up.
    g_fill = true;
    MemoryDoc m(Encrypt("upw opw 128 --use-aes=y"));
    EXPECT_FALSE(m.opened);
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2}), g_attempts);
}

TEST_F(SecurityTest, EmptyUserPasswordOpensWithoutAnyCallback)
{
    for (const char* kind : {"40", "128 --use-aes=y", "256"}) {
        HUL_SetCheckPwdCallbackFunc(nullptr);
        // The two quotes are for the shell, which hands qpdf an empty user password. The handler
        // has to try that one by itself before it asks anybody.
        const std::string file = Encrypt(std::string("'' opw ") + kind);
        MemoryDoc quiet(file);
        EXPECT_TRUE(quiet.opened) << kind;
        EXPECT_EQ("Secret title", Title(quiet));
        // With a callback registered it is not called either.
        HUL_SetCheckPwdCallbackFunc(Callback);
        MemoryDoc asked(file);
        EXPECT_TRUE(asked.opened);
        EXPECT_TRUE(g_attempts.empty());
    }
    // A password that is needed and cannot be asked: the document does not open.
    HUL_SetCheckPwdCallbackFunc(nullptr);
    MemoryDoc m(Encrypt("upw opw 256"));
    EXPECT_FALSE(m.opened);
}

TEST_F(SecurityTest, PermissionsFollowP)
{
    MemoryDoc plain(kPlain);
    ASSERT_TRUE(plain.opened);
    CILXRefTable* x = plain.doc.GetXRef();
    EXPECT_TRUE(x->CanModify() && x->CanAssemble() && x->CanPrint() && x->CanCopy());

    // Opened through the empty user password, the document gets only the rights in its P entry,
    // and here all four are withheld.
    MemoryDoc limited(Encrypt("'' opw 128 --use-aes=y --print=none --modify=none --extract=n --assemble=n"));
    ASSERT_TRUE(limited.opened);
    x = limited.doc.GetXRef();
    EXPECT_FALSE(x->CanModify());
    EXPECT_FALSE(x->CanAssemble());
    EXPECT_FALSE(x->CanPrint());
    EXPECT_FALSE(x->CanCopy());
    uint8_t owner[32];
    EXPECT_TRUE(x->CopyOwnerEntry(owner, 32));
    // A file without encryption has no such entry, so the copy reports false.
    EXPECT_FALSE(plain.doc.GetXRef()->CopyUserEntry(owner, 32));
}

TEST_F(SecurityTest, KeyLengthsOutsideTheRuleAreDamage)
{
    const std::string file = Encrypt("'' opw 128 --use-aes=n");
    const size_t at = file.find("/Length 128");
    ASSERT_NE(std::string::npos, at);
    const struct {
        const char* length;
        // Each replacement has the 11 characters of the original, hence the leading zero in 032
        // and 040; a different length would shift the objects behind it. 129 is not a multiple of
        // 8, 256 is above 128 and 32 is below 40.
        bool opens;
    } cases[] = {{"/Length 128", true}, {"/Length 129", false}, {"/Length 256", false}, {"/Length 032", false},
                 {"/Length 040", false}};
    for (const auto& c : cases) {
        std::string changed = file;
        changed.replace(at, 11, c.length);
        MemoryDoc m(changed);
        // 40 is a valid length but not this file's key: no password fits.
        EXPECT_EQ(c.opens, m.opened) << c.length;
    }
}

// The table over bytes, without the password procedure.
struct TableOver {
    explicit TableOver(const std::string& bytes)
        : data(bytes), file(data.data(), data.size()),
          stream(new CPDFFileDataStream(&file, 0, -1, static_cast<int64_t>(data.size()), CHULObjectHandle(), 4096)),
          hold(stream), table(stream, true)
    {
    }
    // Members are built in this order and destroyed in reverse: the file is made from the bytes in
    // data, the stream reads the file and the table reads the stream. Moving a declaration would
    // use a member before it exists.
    std::string data;
    CHULMemoryFileOP file;
    CPDFFileDataStream* stream;
    CPdfStreamRef hold;
    CILXRefTable table;
};

TEST(SecurityEntries, EmptyOwnerEntryGrantsEverythingAndOtherHandlersRefuse)
{
    const std::string head = "<< /Type /Catalog /Pages 2 0 R >>";
    const std::string pages = "<< /Type /Pages /Kids [] /Count 0 >>";
    auto withEncrypt = [&](const std::string& encrypt) {
        return BuildPdf({{1, head}, {2, pages}, {3, encrypt}}, "/Root 1 0 R /Encrypt 3 0 R");
    };
    const struct {
        const char* encrypt;
        bool ok;
        bool allowed;
    } cases[] = {
        {"<< /Filter /Standard /V 2 /R 3 /O () /U (u) /P 0 >>", true, true},
        {"<< /Filter /Standard /V 2 /R 3 /O (o) /U (u) /P 0 >>", true, false},
        {"<< /Filter /Standard /V 2 /R 3 /O (o) /U (u) /P -4 >>", true, true},
        {"<< /Filter /Other /V 2 /R 3 /O (o) /U (u) /P -4 >>", false, true},
        {"<< /V 2 /R 3 /O (o) /U (u) /P -4 >>", false, true},
    };
    for (const auto& c : cases) {
        TableOver t(withEncrypt(c.encrypt));
        EXPECT_TRUE(t.table.IsEncrypted()) << c.encrypt;
        EXPECT_EQ(c.ok, t.table.IsOk()) << c.encrypt;
        const bool all = t.table.CanModify() && t.table.CanAssemble() && t.table.CanPrint() && t.table.CanCopy();
        // All four rights have to agree: a mixture makes both all and none false and fails either
        // way.
        const bool none = !t.table.CanModify() && !t.table.CanAssemble() && !t.table.CanPrint() && !t.table.CanCopy();
        EXPECT_TRUE(c.allowed ? all : none) << c.encrypt;
        // The table is only read here, no password is tried, so there is no key yet.
        EXPECT_EQ(nullptr, t.table.GetDocumentKey());
    }
    // Encrypt is a plain number here, neither a dictionary nor a reference to one.
    TableOver notDict(BuildPdf({{1, head}, {2, pages}}, "/Root 1 0 R /Encrypt 5"));
    EXPECT_FALSE(notDict.table.IsOk());
    // V outside 1 to 5 fails the password procedure.
    TableOver v9(withEncrypt("<< /Filter /Standard /V 9 /R 3 /O () /U (u) /P 0 >>"));
    EXPECT_FALSE(v9.table.Authenticate(u"", nullptr));
}
