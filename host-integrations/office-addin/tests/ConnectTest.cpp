// Connection by host and version, the command bars of hosts before 12, the
// ribbon texts and images, leftovers of earlier versions and registration.
#include "AddinHosts.h"
#include "AddinTestFolders.h"
#include "office-addin/Connect.h"
#include "office-addin/Registration.h"
#include "platform/Registry.h"

namespace {

using addintest::FakeApplication;
using addintest::NamedApplication;
using addintest::ReadText;
using addintest::TestSite;
using addintest::WriteText;
using officeaddin::CConnect;
namespace addins = platform::automation::addins;

// Chooses the interface language through SysParam.ini. Each test that connects an add-in writes
// the file first, since the captions, tips and ribbon labels it checks depend on it.
class Connect : public addintest::AddinFolders {
protected:
    void English() { WriteText(m_user + "Sysdata/SysParam.ini", "[LanguageVersion]\nLanguage=ENU\n"); }
    void Chinese() { WriteText(m_user + "Sysdata/SysParam.ini", "[LanguageVersion]\nLanguage=CHS\n"); }
};

TEST_F(Connect, Word2003GetsCommandBarsAndNoRibbon)
{
    English();
    TestSite site;
    CConnect addin;
    // Name and version come from the fake application object. "11.0" is below 12, so this
    // connection builds command bars and leaves the ribbon empty.
    ASSERT_EQ(addin.OnConnection(FakeApplication(NamedApplication("Microsoft Word", "11.0"), u"Host.Application"), 0,
                                 &site, nullptr),
              0);
    EXPECT_EQ(addin.Kind(), officeaddin::kHostWord);
    EXPECT_EQ(addin.Version(), 11);
    // The whole bar tree is compared as text, so order, tags and tips count too. sinks=1 shows
    // that a button has exactly one click handler, and the toolbar button carries a picture in
    // place of a caption.
    EXPECT_EQ(site.model.Describe(),
              "bar \"Menu Bar\" visible\n"
              "  popup \"Vemra Dravo (&M)\" tag=\"MenuDravo\" tip=\"\"\n"
              "    button \"Create QUIR\" tag=\"MenuItemQUIR\" tip=\"\" sinks=1\n"
              "    button \"Preferences\" tag=\"MenuItemPara\" tip=\"\" sinks=1\n"
              "    button \"Output\" tag=\"MenuItemOpt\" tip=\"\" group sinks=1\n"
              "bar \"Vemra Dravo 5.0\" visible\n"
              "  button \"\" tag=\"ToolBarBtnQUIR\" tip=\"Convert To QUIR\" picture sinks=1\n");
    // The string starts as "x" to prove that GetCustomUI empties it for this host and does not
    // just leave it alone.
    std::u16string ui = u"x";
    EXPECT_EQ(addin.GetCustomUI(u"Microsoft.Word.Document", &ui), 0);
    EXPECT_TRUE(ui.empty());
    // A click reaches the conversion: here it stops at the missing tray.
    EXPECT_TRUE(site.model.Click(u"MenuItemQUIR"));
    // The failed tray start reaches the user through the host's site. Its text is Chinese even
    // though the language is set to English.
    ASSERT_EQ(site.boxes.size(), 1u);
    EXPECT_EQ(site.boxes[0], "ZID Converter: 启动Vemra Dravo Tray失败！");
    EXPECT_EQ(addin.OnDisconnection(0, nullptr), 0);
    EXPECT_EQ(site.model.Describe(), "bar \"Menu Bar\" visible\n");
    // A handler left behind would still refer to the add-in after it is gone, so taking the bars
    // away is not enough: the sinks must be at zero as well.
    EXPECT_EQ(site.model.SinkCount(), 0);
}

TEST_F(Connect, ChineseExcel2003HasNoOutputItemAndConnectsTheZidButton)
{
    Chinese();
    // The toolbar already exists here with two buttons. It is kept and connected, not built anew:
    // the buttons get tips and handlers, but their tags stay empty, unlike ToolBarBtnQUIR on a
    // fresh bar.
    TestSite site({u"Standard", u"Vemra Dravo 5.0"});
    addins::ICommandBarControls* old = site.model.Find(u"Vemra Dravo 5.0")->Controls();
    old->Add(addins::kControlButton, 0, u"", 0, false)->SetCaption(u"QUIR");
    old->Add(addins::kControlButton, 0, u"", 0, false)->SetCaption(u"ZID");
    CConnect addin;
    // The host name is given in lower case, so recognising Excel must not depend on the case of
    // the letters.
    ASSERT_EQ(addin.OnConnection(FakeApplication(NamedApplication("microsoft excel", "11.0"), u"Host.Application"), 0,
                                 &site, nullptr),
              0);
    EXPECT_EQ(addin.Kind(), officeaddin::kHostExcel);
    EXPECT_EQ(site.model.Describe(),
              "bar \"Menu Bar\" visible\n"
              "  popup \"Vemra Dravo (&M)\" tag=\"MenuDravo\" tip=\"\"\n"
              "    button \"创建QUIR\" tag=\"MenuItemQUIR\" tip=\"\" sinks=1\n"
              "    button \"参数设置\" tag=\"MenuItemPara\" tip=\"\" sinks=1\n"
              "bar \"Standard\"\n"
              "bar \"Vemra Dravo 5.0\" visible\n"
              "  button \"QUIR\" tag=\"\" tip=\"转换为QUIR\" sinks=1\n"
              "  button \"ZID\" tag=\"\" tip=\"转换为ZID\" sinks=1\n");
    EXPECT_EQ(addin.OnDisconnection(0, nullptr), 0);
    // Disconnecting removes the product's toolbar even though it was there before the connection.
    // The host's own "Standard" bar is left as it was.
    EXPECT_EQ(site.model.Describe(), "bar \"Menu Bar\" visible\nbar \"Standard\"\n");
}

TEST_F(Connect, LeftoversOfEarlierVersionsAreRemoved)
{
    English();
    TestSite site({u"ZID Dravo", u"Vemra Dravo", u"Vemra Dravo 4.0"});
    // Two popups share the old tag so that removal has to go on after the first hit. A forward
    // walk that deletes as it goes would skip the second one, since it moves into the freed place.
    site.model.ActiveMenuBar()->Controls()->Add(addins::kControlPopup, 0, u"", 0, false)->SetTag(u"ZIDDravo");
    site.model.ActiveMenuBar()->Controls()->Add(addins::kControlPopup, 0, u"", 0, false)->SetTag(u"ZIDDravo");
    addins::ICommandBarControls* old = site.model.Find(u"Vemra Dravo 4.0")->Controls();
    old->Add(addins::kControlButton, 0, u"", 0, false);
    old->Add(addins::kControlButton, 0, u"", 0, false);
    CConnect addin;
    ASSERT_EQ(addin.OnConnection(FakeApplication(NamedApplication("Microsoft Word", "11.0"), u"Host.Application"), 0,
                                 &site, nullptr),
              0);
    const std::string bars = site.model.Describe();
    EXPECT_EQ(bars.find("ZIDDravo"), std::string::npos) << bars;
    EXPECT_EQ(bars.find("ZID Dravo"), std::string::npos) << bars;
    // The closing quote is part of the search. Without it the text would also match the new popup
    // "Vemra Dravo (&M)" and the new toolbar "Vemra Dravo 5.0".
    EXPECT_EQ(bars.find("\"Vemra Dravo\""), std::string::npos) << bars;
    EXPECT_EQ(bars.find("4.0"), std::string::npos) << bars;
    EXPECT_NE(bars.find("bar \"Vemra Dravo 5.0\""), std::string::npos) << bars;
    // Connecting again while the host stays open leaves one popup.
    CConnect second;
    // The second add-in connects while the first is still connected to the same site, so it meets
    // the first one's popup and must not end up with another beside it.
    ASSERT_EQ(second.OnConnection(FakeApplication(NamedApplication("Microsoft Word", "11.0"), u"Host.Application"), 0,
                                  &site, nullptr),
              0);
    const std::string again = site.model.Describe();
    size_t popups = 0;
    for (size_t at = 0; (at = again.find("popup \"Vemra Dravo (&M)\"", at)) != std::string::npos; ++at)
        ++popups;
    EXPECT_EQ(popups, 1u) << again;
    // Two add-ins are connected but only one popup is left, so one of these two disconnects has to
    // cope with controls that are already gone.
    second.OnDisconnection(0, nullptr);
    addin.OnDisconnection(0, nullptr);
}

TEST_F(Connect, VersionTwelveGetsTheRibbonAndUnknownHostsNothing)
{
    Chinese();
    TestSite site;
    {
        CConnect addin;
        // Only the leading number of "12.0.4518" decides: it reads as version 12, and from there
        // on the command bars stay untouched.
        ASSERT_EQ(addin.OnConnection(FakeApplication(NamedApplication("Microsoft Word", "12.0.4518"), u"Host.Application"),
                                     0, &site, nullptr),
                  0);
        EXPECT_EQ(addin.Version(), 12);
        EXPECT_EQ(site.model.Describe(), "bar \"Menu Bar\" visible\n");
        std::u16string ui;
        ASSERT_EQ(addin.GetCustomUI(u"", &ui), 0);
        EXPECT_NE(ui.find(u"<group id=\"Option\" label=\"公共选项\">"), std::u16string::npos);
        // A null output pointer is answered with an error code and is not written through.
        EXPECT_EQ(addin.GetCustomUI(u"", nullptr), addins::kPointerError);
        addins::AddInPicture picture;
        EXPECT_EQ(addin.OnGetImageQuiR({u"ButtonQuiR"}, &picture), 0);
        // This must stay an ASSERT: the next line reads the first four bytes, which would run past
        // the end of an empty picture.
        ASSERT_GT(picture.png.size(), 8u);
        EXPECT_EQ(std::string(picture.png.begin(), picture.png.begin() + 4), "\x89PNG");
        // The image callbacks share one signature, so pointers to them can be looped over. The
        // control id "x" matches no button, which shows that the picture follows from the callback
        // and not from the id.
        for (auto get : {&CConnect::OnGetImageZid, &CConnect::OnGetImageOption, &CConnect::OnGetImageSetParams})
            EXPECT_EQ((addin.*get)({u"x"}, &picture), 0);
        addin.OnDisconnection(0, nullptr);
    }
    {
        CConnect addin;
        // An unknown host still connects with 0, although its version 12 would qualify for the
        // ribbon. The add-in then stays idle, with no bars and an empty ribbon text, so the host
        // sees no error.
        ASSERT_EQ(addin.OnConnection(FakeApplication(NamedApplication("Notepad", "12.0"), u"Host.Application"), 0, &site,
                                     nullptr),
                  0);
        EXPECT_EQ(site.model.Describe(), "bar \"Menu Bar\" visible\n");
        std::u16string ui = u"x";
        EXPECT_EQ(addin.GetCustomUI(u"", &ui), 0);
        EXPECT_TRUE(ui.empty());
    }
    {
        // Without the language library: no icons.
        CConnect addin;
        // The folder is changed before the connection, so the language library is looked for where
        // there is none. The connection itself must still succeed, and only the image call reports
        // that it has nothing.
        addin.m_ownFolder = m_root + "/";
        ASSERT_EQ(addin.OnConnection(FakeApplication(NamedApplication("Microsoft Word", "14.0"), u"Host.Application"), 0,
                                     &site, nullptr),
                  0);
        addins::AddInPicture picture;
        EXPECT_EQ(addin.OnGetImageQuiR({u"ButtonQuiR"}, &picture), addins::kNotImplemented);
    }
    {
        // A host whose name cannot be read fails the connection.
        CConnect addin;
        // The application object has no members at all, so reading its name fails. Failure codes
        // of this kind are negative, which is why the check is for less than zero.
        const std::string model = R"({"progIds": {"Host.Application": "app"}, "objects": {"app": {}}})";
        EXPECT_LT(addin.OnConnection(FakeApplication(model, u"Host.Application"), 0, &site, nullptr), 0);
    }
}

TEST_F(Connect, SixRibbonTextsAreWellFormedAndNameTheCallbacks)
{
    // The second name of each pair is the built-in control after which the host places the
    // add-in's part of the ribbon. It differs by host, so a text sent to the wrong host would fail
    // here.
    const std::pair<const char*, const char*> hosts[] = {
        {"Microsoft Word", "FileSaveAsWord97_2003"},
        {"Microsoft Excel", "FileSaveAsExcel97_2003"},
        {"Microsoft PowerPoint", "FileSaveAsPowerPoint97_2003"}};
    for (const bool english : {true, false}) {
        english ? English() : Chinese();
        for (const auto& [host, after] : hosts) {
            // A fresh site and add-in for each of the six combinations keeps a language or host
            // kind from one round out of the next.
            TestSite site;
            CConnect addin;
            ASSERT_EQ(addin.OnConnection(FakeApplication(NamedApplication(host, "12.0"), u"Host.Application"), 0, &site,
                                         nullptr),
                      0);
            std::u16string ui;
            ASSERT_EQ(addin.GetCustomUI(u"", &ui), 0);
            const std::string text = platform::Utf16ToUtf8(ui).value_or("");
            SCOPED_TRACE(std::string(host) + (english ? " English" : " Chinese"));
            const std::string file = m_root + "/ribbon.xml";
            WriteText(file, text);
            // xmllint exits with 0 only for well-formed XML, and --noout keeps it from printing
            // the document. The program must be on the path, or this check fails whatever the text
            // is.
            EXPECT_EQ(std::system(("xmllint --noout '" + file + "'").c_str()), 0) << text;
            EXPECT_NE(text.find(std::string("insertAfterMso=\"") + after + "\""), std::string::npos);
            // The host finds ribbon callbacks by name at run time, so a misspelt one would not
            // show up when the code is built.
            for (const char* callback : {"OnGetImageQuiR", "OnButtonQuiR", "OnGetImageSetParams", "OnButtonSetParams"})
                EXPECT_NE(text.find(std::string("\"") + callback + "\""), std::string::npos) << callback;
            const bool word = std::string(host) == "Microsoft Word";
            // The Option callback and its group belong to Word alone. Both are compared with the
            // same flag, so one cannot appear without the other.
            EXPECT_EQ(text.find("\"OnButtonOption\"") != std::string::npos, word);
            EXPECT_EQ(text.find("<group id=\"Option\"") != std::string::npos, word);
            EXPECT_EQ(text.find(english ? "Convert To QUIR" : "转换为QUIR") != std::string::npos, true);
            EXPECT_NE(text.find("xmlns=\"http://schemas.microsoft.com/office/2006/01/customui\""), std::string::npos);
        }
    }
}

TEST_F(Connect, RegisteringTwiceLeavesOneClassKey)
{
    ASSERT_EQ(officeaddin::RegisterAddin("/opt/dravo/bin/libZulOfficeAddin.so"), 0);
    // The second call runs over keys that already exist and must replace them, as happens when an
    // installation is repeated.
    ASSERT_EQ(officeaddin::RegisterAddin("/opt/dravo/bin/libZulOfficeAddin.so"), 0);
    const std::string text = ReadText(m_root + "/registry.ini");
    // Counting in the raw text is deliberate: a lookup by key could not tell one section from two
    // with the same name. The pieces include the closing bracket, so the class key is not counted
    // again for its subkeys.
    auto count = [&](const std::string& piece) {
        size_t n = 0;
        for (size_t at = 0; (at = text.find(piece, at)) != std::string::npos; ++at)
            ++n;
        return n;
    };
    EXPECT_EQ(count("[HKCR\\CLSID\\{F9FB4D07-DBED-4E21-B164-0F6B87F8233C}]"), 1u) << text;
    EXPECT_EQ(count("[HKCR\\CLSID\\{F9FB4D07-DBED-4E21-B164-0F6B87F8233C}\\InprocServer32]"), 1u) << text;
    auto registry = platform::RegistryFile::Load(m_root + "/registry.ini");
    ASSERT_TRUE(registry);
    const std::string classKey = "HKCR\\CLSID\\{F9FB4D07-DBED-4E21-B164-0F6B87F8233C}";
    // "@" stands for the default value of a key. For InprocServer32 this is the library path that
    // was passed in.
    EXPECT_EQ(registry->GetString(classKey + "\\InprocServer32", "@"), "/opt/dravo/bin/libZulOfficeAddin.so");
    EXPECT_EQ(registry->GetString(classKey + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(registry->GetString("HKCR\\QVOfficeAddin.Connect\\CurVer", "@"), "QVOfficeAddin.Connect.1");
    // Two roots and three hosts make six keys with the same values. LoadBehavior 3 tells Office to
    // load the add-in when the host starts.
    for (const char* root : {"HKCU", "HKLM"})
        for (const char* host : {"Word", "Excel", "PowerPoint"}) {
            const std::string key = std::string(root) + "\\Software\\Microsoft\\Office\\" + host + "\\Addins\\QVOfficeAddin.Connect";
            EXPECT_EQ(registry->GetDword(key, "LoadBehavior"), 3u) << key;
            EXPECT_EQ(registry->GetDword(key, "CommandLineSafe"), 0u) << key;
            EXPECT_EQ(registry->GetString(key, "FriendlyName"), "Vemra Dravo Office Addin") << key;
        }
    EXPECT_EQ(registry->GetDword("HKLM\\Software\\Microsoft\\Office\\Word\\Addins\\QVOfficeAddin.Connect", "WordOption"), 7u);
    // WordOption is written under HKLM only, so the two roots are not complete copies of each
    // other.
    EXPECT_FALSE(registry->GetDword("HKCU\\Software\\Microsoft\\Office\\Word\\Addins\\QVOfficeAddin.Connect", "WordOption"));
    // The installation's own version key survives.
    EXPECT_TRUE(registry->GetString("HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo", "InstallDir"));
    ASSERT_EQ(officeaddin::UnregisterAddin(), 0);
    // The earlier object holds the contents as they were loaded before the removal, so the file
    // has to be read again.
    registry = platform::RegistryFile::Load(m_root + "/registry.ini");
    ASSERT_TRUE(registry);
    EXPECT_FALSE(registry->HasKey(classKey));
    EXPECT_FALSE(registry->HasKey("HKCR\\QVOfficeAddin.Connect"));
    EXPECT_FALSE(registry->HasKey("HKLM\\Software\\Microsoft\\Office\\Word\\Addins\\QVOfficeAddin.Connect"));
    EXPECT_TRUE(registry->GetString("HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo", "InstallDir"));
}

}  // namespace

namespace {

TEST(LanguageLibraries, TextsAndIconsOfBothLanguages)
{
    for (const bool english : {true, false}) {
        officeaddin::LanguageLibrary language;
        ASSERT_TRUE(language.Load(std::string(DRAVO_BIN_DIR) + "/", english));
        // Both libraries must know the same ids, since callers ask by number whatever the
        // language. The wording is compared only for 348, which also proves that the flag picked
        // the right library.
        for (int id : {348, 349, 353, 354, 355, 356, 357, 365, 366})
            EXPECT_FALSE(language.Text(id).empty()) << id;
        EXPECT_EQ(language.Text(348), english ? u"The e-book was made" : u"电子书已生成");
        for (int id : {203, 204, 205, 207}) {
            const std::vector<uint8_t> png = language.Icon(id);
            ASSERT_GT(png.size(), 8u) << id;
            // The full eight-byte signature is compared. It contains a carriage return and line
            // feeds, so an icon damaged by a text conversion would be caught.
            EXPECT_EQ(std::string(png.begin(), png.begin() + 8), std::string("\x89PNG\r\n\x1a\n", 8)) << id;
        }
        // 206 is a gap among the icon ids, and an unknown id gives empty data, not an error.
        EXPECT_TRUE(language.Icon(206).empty());
    }
    // After a failed load the object stays usable: texts and icons come back empty, so callers
    // need no separate check before asking.
    officeaddin::LanguageLibrary missing;
    EXPECT_FALSE(missing.Load("/nonexistent/", true));
    EXPECT_TRUE(missing.Text(348).empty());
    EXPECT_TRUE(missing.Icon(204).empty());
}

}  // namespace
