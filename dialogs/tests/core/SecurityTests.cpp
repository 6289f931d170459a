/*
 * Drives the two security pages, the password confirmation and the password conversions through a
 * fake host instead of real windows. A page is built from stored values and Init copies them into
 * the host's controls; a test then changes controls, reports the change with Clicked or
 * TextChanged, and calls Check. Check either refuses with one message box or asks a callback to
 * confirm the passwords, after which Values gives the accepted state. Strings are replaced by
 * their numbers, so a box is recognised by a text such as S72 in any language.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "FakeHost.h"
#include "SecurityRules.h"
#include "dravoui/DravoUITypes.h"

using namespace dravoui;

namespace {

// Shared by the tests below; gtest builds a fresh one for each test, so controls, boxes and
// recorded confirmations do not carry over.
struct Security : ::testing::Test {
    void SetUp() override { UseNumberedStrings(); }
    FakeHost host;
    // The kind and password of each confirmation that confirmYes was asked for, in order. Tests
    // read it to prove that a password was, or was not, asked for again.
    std::vector<std::pair<int, std::u16string>> asked;
    ConfirmPassword confirmYes = [this](int kind, bool, const std::u16string& p) {
        asked.emplace_back(kind, p);
        return true;
    };
};

}  // namespace

// With no password set, the password boxes and permissions are disabled, but the random mode stays
// open because it is an alternative to setting an administrator password.
TEST_F(Security, ZidPageOpensWithNothingSet)
{
    ZidSecurityPage page(ZidValues{});
    page.Init(host);
    EXPECT_FALSE(host.controls[kIdUserSet].checked);
    EXPECT_FALSE(host.controls[kIdAdminSet].checked);
    for (int id : {kIdUserPassword, kIdAdminPassword, kIdPerm1, kIdPerm2, kIdPerm3, kIdPerm4, kIdRandomPerm3,
                   kIdRandomPerm4})
        EXPECT_FALSE(host.controls[id].enabled) << id;
    EXPECT_TRUE(host.controls[kIdRandom].enabled);
}

TEST_F(Security, ZidClicksSwitchAdministratorAndRandom)
{
    ZidSecurityPage page(ZidValues{});
    page.Init(host);
    // The fake control does not flip itself, so a test sets the state a click would leave and then
    // reports the click.
    host.controls[kIdAdminSet].checked = true;
    page.Clicked(host, kIdAdminSet);
    EXPECT_FALSE(host.controls[kIdRandom].enabled);
    host.controls[kIdAdminPassword].text = u"secret1";
    host.controls[kIdPerm1].checked = true;
    // Unticking the administrator box must wipe its password and permissions, otherwise hidden
    // leftovers could be saved.
    host.controls[kIdAdminSet].checked = false;
    page.Clicked(host, kIdAdminSet);
    EXPECT_EQ(host.controls[kIdAdminPassword].text, u"");
    EXPECT_FALSE(host.controls[kIdPerm1].checked);
    // The exclusion works both ways: random mode now locks the administrator box.
    host.controls[kIdRandom].checked = true;
    page.Clicked(host, kIdRandom);
    EXPECT_FALSE(host.controls[kIdAdminSet].enabled);
}

// Lengths of 6 to 24 characters pass, so 5, 6, 24 and 25 are tried. With an administrator password
// set as well, both length errors give the shared message S71 instead of S72 or S84. Spaces and
// Chinese characters are accepted on this page.
TEST_F(Security, ZidPasswordLengthChecks)
{
    struct Case { std::u16string user; bool admin; const char16_t* message; };
    const Case cases[] = {
        {u"12345", false, u"S72"}, {std::u16string(25, u'a'), false, u"S84"},
        {u"123456", false, nullptr}, {std::u16string(24, u'a'), false, nullptr},
        {u"12345", true, u"S71"}, {std::u16string(25, u'a'), true, u"S71"},
        {u"中文 密码空格", false, nullptr}, {u"same12", true, u"S89"},
    };
    for (const Case& c : cases) {
        // A new host per row keeps the box count at one for a refused row.
        FakeHost h;
        ZidSecurityPage page(ZidValues{});
        page.Init(h);
        h.controls[kIdUserSet].checked = true;
        h.controls[kIdUserPassword].text = c.user;
        if (c.admin) {
            h.controls[kIdAdminSet].checked = true;
            // This password is itself valid, so a refusal can come only from the user password, or
            // from the two being equal as in the last row.
            h.controls[kIdAdminPassword].text = u"same12";
        }
        bool ok = page.Check(h, confirmYes);
        if (c.message) {
            EXPECT_FALSE(ok);
            ASSERT_EQ(h.boxes.size(), 1u);
            EXPECT_EQ(h.boxes[0], c.message);
            EXPECT_EQ(h.captions[0], u"Vemra Dravo");
        } else {
            EXPECT_TRUE(ok) << (h.boxes.empty() ? "" : "box shown");
        }
    }
}

// An untouched page in random mode passes without a question and still draws a password of 24
// characters. After a click on a permission, Check asks first: No makes it fail, Yes lets it pass
// with a new password.
TEST_F(Security, ZidRandomModeAsksOnlyAfterAClickAndDrawsTheAlphabet)
{
    ZidSecurityPage page(ZidValues{u"", u"", {1, 1, 1, 1}, 1});
    page.Init(host);
    EXPECT_TRUE(page.Check(host, confirmYes));
    EXPECT_TRUE(host.boxes.empty());
    const std::u16string first = page.Values().admin;
    ASSERT_EQ(first.size(), 24u);
    // The range from '0' to 'y' spans 74 codes, 48 to 121, and includes the punctuation between
    // digits and letters.
    for (char16_t c : first)
        EXPECT_TRUE(c >= u'0' && c <= u'y');
    // The first two permissions are dropped in random mode although they were loaded as 1; the
    // third is kept.
    EXPECT_EQ(page.Values().perms[0], 0);
    EXPECT_EQ(page.Values().perms[1], 0);
    EXPECT_EQ(page.Values().perms[2], 1);

    page.Clicked(host, kIdRandomPerm3);
    // Answers are queued before Check, because the box is answered inside that call.
    host.answers.push_back(kAnswerNo);
    EXPECT_FALSE(page.Check(host, confirmYes));
    EXPECT_EQ(host.boxes.back(), u"S88");
    host.answers.push_back(kAnswerYes);
    EXPECT_TRUE(page.Check(host, confirmYes));
    EXPECT_NE(page.Values().admin, first);
}

TEST_F(Security, ZidConfirmationCancelledKeepsValues)
{
    ZidSecurityPage page(ZidValues{});
    page.Init(host);
    host.controls[kIdUserSet].checked = true;
    page.Clicked(host, kIdUserSet);
    host.controls[kIdUserPassword].text = u"abcdef";
    page.TextChanged(kIdUserPassword);
    // A cancelled confirmation must fail Check and leave the stored password empty, while the text
    // stays in the control so that the next Check can succeed. This lambda records nothing, so the
    // count of one below belongs to the second attempt.
    EXPECT_FALSE(page.Check(host, [](int, bool, const std::u16string&) { return false; }));
    EXPECT_EQ(page.Values().user, u"");
    EXPECT_TRUE(page.Check(host, confirmYes));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, 0);
    EXPECT_EQ(page.Values().user, u"abcdef");
}

// This page is stricter than the other: besides the 6 to 24 length it refuses a space and an
// accented letter, both with S57650. "abc def" and "usér12" have valid lengths, so the characters
// alone are what fails.
TEST_F(Security, QuirPageChecks)
{
    struct Case { std::u16string admin, user; const char16_t* message; };
    const Case cases[] = {
        {u"12345", u"", u"S54"}, {std::u16string(25, u'a'), u"", u"S148"}, {u"abc def", u"", u"S57650"},
        {u"admin1", u"12345", u"S149"}, {u"admin1", std::u16string(25, u'b'), u"S150"},
        {u"admin1", u"usér12", u"S57650"}, {u"admin1", u"admin1", u"S151"}, {u"admin1", u"user12", nullptr},
    };
    for (const Case& c : cases) {
        FakeHost h;
        QuirSecurityPage page(QuirValues{});
        page.Init(h);
        // An empty string in a row means that the password is not set, so its box stays unticked.
        h.controls[kIdQuirAdminSet].checked = !c.admin.empty();
        h.controls[kIdAdminPassword].text = c.admin;
        h.controls[kIdQuirUserSet].checked = !c.user.empty();
        h.controls[kIdUserPassword].text = c.user;
        // One reported change is enough for the whole page: the rows with a bad user password are
        // refused too, though only the administrator box is reported.
        page.TextChanged(kIdAdminPassword);
        bool ok = page.Check(h, confirmYes);
        if (c.message) {
            EXPECT_FALSE(ok);
            ASSERT_EQ(h.boxes.size(), 1u);
            EXPECT_EQ(h.boxes[0], c.message);
        } else {
            EXPECT_TRUE(ok);
        }
    }
}

// Checking a page nobody touched keeps the loaded permissions, yet turns on the eighth, index 7,
// which was loaded as 0.
TEST_F(Security, QuirUnchangedPageKeepsPermissionsAndSetsEight)
{
    QuirSecurityPage page(QuirValues{u"", u"", {0, 0, 1, 0, 0, 1, 0, 0}});
    page.Init(host);
    EXPECT_TRUE(host.controls[kIdQuirPerm2345].checked);
    EXPECT_FALSE(host.controls[kIdQuirHidden].shown);
    EXPECT_TRUE(page.Check(host, confirmYes));
    const auto& p = page.Values().perms;
    EXPECT_EQ(p[7], 1);
    EXPECT_EQ(p[2], 1);
    EXPECT_EQ(p[5], 1);
}

// Changing a permission counts as a change to the protected settings, so the stored user password
// is confirmed again even though its text was not edited.
TEST_F(Security, QuirPermissionClickAsksForTheUserPasswordAgain)
{
    QuirSecurityPage page(QuirValues{u"user12", u"", {}});
    page.Init(host);
    host.controls[kIdQuirPerm1].checked = true;
    page.Clicked(host, kIdQuirPerm1);
    EXPECT_TRUE(page.Check(host, confirmYes));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].second, u"user12");
    EXPECT_EQ(page.Values().perms[0], 1);
}

// The comparison respects case, so "secret" fails against "Secret", and the wrong text is left in
// the box for correction. The prompt depends on both the page kind and the password kind: S76, S53
// and S52 here.
TEST_F(Security, ConfirmationComparesExactly)
{
    PasswordConfirm confirm;
    confirm.SetZIDPassword(0, u"Secret");
    confirm.Init(host);
    EXPECT_EQ(host.controls[kIdConfirmPrompt].text, u"S76");
    EXPECT_EQ(host.focus, kIdConfirmText);
    host.controls[kIdConfirmText].text = u"secret";
    EXPECT_FALSE(confirm.Ok(host));
    EXPECT_EQ(host.boxes.back(), u"S83");
    EXPECT_EQ(host.controls[kIdConfirmText].text, u"secret");
    host.controls[kIdConfirmText].text = u"Secret";
    EXPECT_TRUE(confirm.Ok(host));
    PasswordConfirm empty;
    empty.SetQUIRPassword(1, u"");
    EXPECT_EQ(empty.Prompt(), u"S53");
    // The host still holds "Secret" from the first dialog, so the box is cleared; an empty entry
    // then matches an empty password.
    host.controls[kIdConfirmText].text = u"";
    EXPECT_TRUE(empty.Ok(host));
    empty.SetQUIRPassword(0, u"x");
    EXPECT_EQ(empty.Prompt(), u"S52");
}

// Both directions are held to the fixed buffer. Reading 200 letters keeps one byte less than its
// size, which leaves room for the terminator, and a null source reads as empty.
TEST_F(Security, PasswordsCrossTheEdgeWithinTheBuffer)
{
    EXPECT_EQ(PasswordFromAnsi(nullptr), u"");
    std::string longAnsi(200, 'a');
    std::u16string cut = PasswordFromAnsi(longAnsi.c_str());
    EXPECT_EQ(cut.size(), DRAVO_PASSWORD_BUFFER_BYTES - 1u);
    // The eight extra bytes filled with X are a guard: the first of them must survive the write.
    char buffer[DRAVO_PASSWORD_BUFFER_BYTES + 8];
    std::memset(buffer, 'X', sizeof buffer);
    // A hundred characters of two bytes each need 200 bytes, so the text must be cut. An even
    // length shows that the cut did not leave half a character behind.
    PasswordToAnsi(std::u16string(100, u'中'), buffer);
    EXPECT_LT(std::strlen(buffer), static_cast<std::size_t>(DRAVO_PASSWORD_BUFFER_BYTES));
    EXPECT_EQ(std::strlen(buffer) % 2, 0u);  // whole double-byte characters
    EXPECT_EQ(buffer[DRAVO_PASSWORD_BUFFER_BYTES], 'X');
    // A null destination has no result to compare; the call just has to return.
    PasswordToAnsi(u"abc", nullptr);
}

// Draws 10000 passwords, requires them to be distinct and hands their symbols to a chi-square
// script, whose exit code is the verdict on uniformity.
TEST_F(Security, RandomPasswordsAreUniformAndDoNotRepeat)
{
    std::set<std::u16string> seen;
    std::string symbols;
    for (int i = 0; i < 10000; ++i) {
        auto p = RandomAdministratorPassword();
        ASSERT_TRUE(p);
        // insert reports false for a value already in the set, so a single repeat ends the test.
        ASSERT_TRUE(seen.insert(*p).second);
        for (char16_t c : *p)
            symbols += static_cast<char>(c);
    }
    std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/dravoui-random.txt";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_TRUE(f);
    std::fwrite(symbols.data(), 1, symbols.size(), f);
    std::fclose(f);
    std::string command = "python3 " DRAVO_TEST_DATA "/chi_square.py " + path;
    int status = std::system(command.c_str());
    // The status is saved first, so the file is removed whether or not the script was satisfied.
    std::remove(path.c_str());
    EXPECT_EQ(status, 0);
}
