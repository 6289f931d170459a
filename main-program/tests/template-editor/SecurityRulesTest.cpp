// The security dialog's OK rules: the warnings, the confirmations asked and
// the record that reaches the file.
#include <gtest/gtest.h>

#include <vector>

#include "SecurityRules.h"

namespace {

// One row is one call of CollectSecuritySettings, with `loaded` as the record the dialog opened
// with. `prompts` must equal the message numbers asked, in order, so one prompt too many or too
// few fails the row.
struct Case {
    const char* what;
    SecurityDialogInput input;
    SecuritySettings loaded;
    std::vector<std::u16string> answers;  // the prompts' answers in order
    bool ok;
    int message;
    std::vector<int> prompts;  // the prompts asked
    SecurityFocus focus = SecurityFocus::None;
};

// The braces fill SecurityDialogInput by position, so the arguments must keep the order of its
// fields.
SecurityDialogInput In(bool admin, const char16_t* adminText, bool user = false, const char16_t* userText = u"",
                       bool print = false, bool edit = false, bool exportText = false)
{
    return {admin, adminText, user, userText, print, edit, exportText};
}

TEST(SecurityRules, CollectTable)
{
    // The user password comes first here and the admin password second, the reverse of In().
    const SecuritySettings stored{u"userpass", u"adminpass", true, false, false};
    // The length rows sit on both sides of the limits: 5 characters are refused, 6 and 24
    // accepted, 25 refused. An empty answer to a prompt gives message 0, a wrong one 202 and a
    // focus. With equal passwords the admin prompt (188) still comes before the refusal (271).
    const Case cases[] = {
        {"nothing set", {}, {}, {}, true, 0, {}},
        {"admin too short", In(true, u"abcde"), {}, {}, false, 189, {}},
        {"admin too long", In(true, u"abcdefghijklmnopqrstuvwxy"), {}, {}, false, 268, {}},
        {"admin with a space", In(true, u"abc def"), {}, {}, false, 548, {}},
        {"admin of 6, confirmed", In(true, u"abcdef"), {}, {u"abcdef"}, true, 0, {188}},
        {"admin of 24, confirmed", In(true, u"abcdefghijklmnopqrstuvwx"), {}, {u"abcdefghijklmnopqrstuvwx"}, true, 0,
         {188}},
        {"admin prompt cancelled", In(true, u"abcdef"), {}, {u""}, false, 0, {188}},
        {"admin mismatch", In(true, u"abcdef"), {}, {u"abcdeg"}, false, 202, {188}, SecurityFocus::Admin},
        {"user too short", In(false, u"", true, u"abcde"), {}, {}, false, 269, {}},
        {"user too long", In(false, u"", true, u"abcdefghijklmnopqrstuvwxy"), {}, {}, false, 270, {}},
        {"user bad character", In(false, u"", true, u"abcdef\u00e9"), {}, {}, false, 548, {}},
        {"user equal to admin", In(true, u"samepass", true, u"samepass"), {}, {u"samepass"}, false, 271, {188}},
        {"user mismatch", In(false, u"", true, u"userpass"), {}, {u"other1"}, false, 202, {187}, SecurityFocus::User},
        {"nothing changed", In(true, u"adminpass", true, u"userpass", true, false, false), stored, {}, true, 0, {}},
        {"a permission changed asks the user password",
         In(true, u"adminpass", true, u"userpass", true, true, false), stored, {u"userpass"}, true, 0, {187}},
        {"admin cleared: no prompt", In(false, u"adminpass", true, u"userpass", true, false, false), stored, {}, true,
         0, {}},
        {"a permission without a user password: no prompt", In(false, u"", false, u"", true, true, true), {}, {},
         true, 0, {}},
    };
    for (const Case& c : cases) {
        std::vector<int> asked;
        // A prompt past the last answer gets an empty string, the same as a cancel, instead of a
        // read beyond the vector.
        std::size_t next = 0;
        SecurityCollectResult r = CollectSecuritySettings(c.input, c.loaded, [&](int message) {
            asked.push_back(message);
            return next < c.answers.size() ? c.answers[next++] : std::u16string();
        });
        EXPECT_EQ(r.ok, c.ok) << c.what;
        EXPECT_EQ(r.message, c.message) << c.what;
        EXPECT_EQ(asked, c.prompts) << c.what;
        EXPECT_EQ(r.focus, c.focus) << c.what;
        // An unticked box must give an empty password even when its text is still filled: the
        // "admin cleared" row passes adminpass and expects nothing.
        if (r.ok) {
            EXPECT_EQ(r.settings.adminPassword, c.input.adminChecked ? c.input.adminText : u"") << c.what;
            EXPECT_EQ(r.settings.userPassword, c.input.userChecked ? c.input.userText : u"") << c.what;
            EXPECT_EQ(r.settings.allowEdit, c.input.allowEdit) << c.what;
        }
    }
}

}  // namespace

#include "FontResetRules.h"

namespace {

TEST(FontResetRules, InitialAndOkPaths)
{
    // The rows fit a cut of the last four characters, not a step up by one folder: /a/b/ leaves /
    // and gives /Font, abc leaves nothing and gives Font.
    const std::pair<const char16_t*, const char16_t*> initial[] = {
        {u"/opt/dravo/bin/", u"/opt/dravo/Font"}, {u"/a/b/", u"/Font"}, {u"abc", u"Font"}, {u"", u"Font"}};
    for (auto [folder, path] : initial)
        EXPECT_EQ(InitialFontResetPath(folder), path);
    // Blanks and tabs go at both ends only; the one inside /x y/ stays.
    const std::pair<const char16_t*, const char16_t*> ok[] = {
        {u"/typed/fonts", u"/typed/fonts"}, {u"  /x y/ \t", u"/x y/"}, {u"   ", u""}, {u"", u""}};
    for (auto [field, path] : ok)
        EXPECT_EQ(FontResetPathOnOK(field), path);
}

}  // namespace
