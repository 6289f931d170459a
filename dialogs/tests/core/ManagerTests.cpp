// The template manager's rules over a scripted window: folders of templates
// written by configparser, each command checked by a hash snapshot of the
// template folder (and of the export folder) that shows which files changed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>

#include "FakeHost.h"
#include "GeneralPages.h"
#include "Helpers.h"
#include "OptionPage.h"
#include "TemplateLists.h"
#include "TemplateManager.h"
#include "settings_env/MessageBox.h"

using namespace dravoui;
namespace fs = std::filesystem;

namespace {

std::vector<std::u16string> g_classBoxes;
void RecordClassBox(void*, const std::u16string&, const std::u16string& text, MessageBoxIcon)
{
    g_classBoxes.push_back(text);
}

// The manager's window: the tree as a list of events, the modal dialogs
// answered from queues (a name typed into the new-profile dialog, or Cancel;
// a path chosen in the file dialog, or Cancel).
class FakeManagerWindow : public ManagerWindow
{
public:
    FakeHost dialog;
    std::map<ManagerPage, FakeHost> pages;
    ManagerPage shown = ManagerPage::None;
    std::u16string caption;
    std::vector<std::string> tree;
    std::vector<std::u16string> proposals;  // names the new-profile dialog showed
    std::vector<std::u16string> profileBoxes;
    std::deque<std::optional<std::u16string>> names;
    std::vector<std::u16string> exportProposals;
    std::deque<std::optional<std::u16string>> paths;
    int reopened = -1;

    ControlHost& Controls() override { return dialog; }
    ControlHost& PageControls(ManagerPage page) override { return pages[page]; }
    void ShowPage(ManagerPage page) override { shown = page; }
    void SetCaption(const std::u16string& text) override { caption = text; }
    void TreeAdded(int node) override { tree.push_back("add " + std::to_string(node)); }
    void TreeRemoved(int node) override { tree.push_back("remove " + std::to_string(node)); }
    void TreeSelected(int node) override { tree.push_back("select " + std::to_string(node)); }
    void TreeRelabelled(int node) override { tree.push_back("label " + std::to_string(node)); }
    void ReopenLabelEdit(int node) override { reopened = node; }
    bool RunNewProfile(CAddNewProfile& profile) override
    {
        FakeHost host;
        profile.Init(host);
        proposals.push_back(host.GetText(kIdProfileName));
        if (names.empty() || !names.front()) {
            if (!names.empty())
                names.pop_front();
            return false;
        }
        host.SetText(kIdProfileName, *names.front());
        names.pop_front();
        bool ok = profile.OnOK(host);
        profileBoxes.insert(profileBoxes.end(), host.boxes.begin(), host.boxes.end());
        return ok;
    }
    std::optional<std::u16string> ChooseExportPath(const std::u16string& folder, const std::u16string& file,
                                                   bool) override
    {
        exportProposals.push_back(folder + file);
        if (paths.empty())
            return std::nullopt;
        auto p = paths.front();
        paths.pop_front();
        return p;
    }
};

class Manager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseNumberedStrings();
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/dravoui-manager-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        root = pattern;
        Keep("XDG_CONFIG_HOME", root + "/config");
        Keep("DRAVO_REGISTRY", root + "/registry.ini");
        std::ofstream(root + "/registry.ini")
            << "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo]\nAppDataFolder=User\n";
        data = root + "/config/Korrind/Vemra Dravo/5.0/";
        folder = data + "ParamTPL/";
        fs::create_directories(data + "Sysdata");
        fs::create_directories(folder);
        fs::create_directories(root + "/export");
        g_classBoxes.clear();
        SetMessageBoxHandler(RecordClassBox);
    }
    void TearDown() override
    {
        SetMessageBoxHandler(nullptr);
        for (auto& [name, value] : saved) {
            if (value.empty())
                ::unsetenv(name.c_str());
            else
                ::setenv(name.c_str(), value.c_str(), 1);
        }
        std::error_code ec;
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root, ec);
    }
    void Keep(const std::string& name, const std::string& value)
    {
        const char* old = std::getenv(name.c_str());
        saved.emplace_back(name, old ? old : "");
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    // Built-in QUIR and QUIR/M, and the older Standard, as installed.
    void Templates(const std::string& layouts)
    {
        std::string command = "python3 " DRAVO_TEST_DATA "/write_templates.py '" + folder + "' " + layouts;
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    std::string Run(const std::string& command)
    {
        std::string out = root + "/out.txt";
        EXPECT_EQ(std::system((command + " > '" + out + "'").c_str()), 0) << command;
        std::ifstream in(out);
        std::stringstream s;
        s << in.rdbuf();
        fs::remove(out);
        return s.str();
    }
    // file -> sha256 of every file of a folder.
    std::map<std::string, std::string> Snapshot(const std::string& dir)
    {
        std::map<std::string, std::string> hashes;
        std::istringstream lines(Run("cd '" + dir + "' && find . -type f | sort | xargs -r -d '\\n' sha256sum"));
        std::string line;
        while (std::getline(lines, line))
            if (line.size() > 68)
                hashes[line.substr(68)] = line.substr(0, 64);  // "<hash>  ./<file>"
        return hashes;
    }
    // The files added, removed or changed between two snapshots.
    static std::set<std::string> Changed(const std::map<std::string, std::string>& before,
                                         const std::map<std::string, std::string>& after)
    {
        std::set<std::string> changed;
        for (auto& [f, h] : before)
            if (!after.count(f) || after.at(f) != h)
                changed.insert(f);
        for (auto& [f, h] : after)
            if (!before.count(f))
                changed.insert(f);
        return changed;
    }
    std::string Key(const std::string& file, const std::string& key)
    {
        std::string dump = Run("python3 " DRAVO_SOURCE_DIR "/settings/tests/ini_dump.py '" + file + "' gbk");
        std::size_t at = dump.find(key + "|");
        if (at == std::string::npos)
            return "<none>";
        at += key.size() + 1;
        return dump.substr(at, dump.find('\n', at) - at);
    }
    // An edit the user makes on the general page (the resolution typed).
    void Edit(TemplateManagerRules& m, FakeManagerWindow& w, const char16_t* resolution)
    {
        FakeHost& host = w.pages[ManagerPage::General];
        host.SetText(kIdResolution, resolution);
        m.Page(ManagerPage::General)->TextChanged(host, kIdResolution);
    }
    static int NodeOf(const TemplateManagerRules& m, const std::u16string& name)
    {
        for (std::size_t i = 0; i < m.Nodes().size(); ++i)
            if (m.Nodes()[i].alive && m.Nodes()[i].parent < 0 && m.Nodes()[i].text == name)
                return static_cast<int>(i);
        return -1;
    }
    static int PageNode(const TemplateManagerRules& m, int templateNode, const std::u16string& text)
    {
        for (std::size_t i = 0; i < m.Nodes().size(); ++i)
            if (m.Nodes()[i].alive && m.Nodes()[i].parent == templateNode && m.Nodes()[i].text == text)
                return static_cast<int>(i);
        return -1;
    }
    static std::string U8(const std::u16string& s) { return ToUtf8(s); }

    std::string root, data, folder;
    std::vector<std::pair<std::string, std::string>> saved;
};

const char kQuirFolder[] = "'QUIR.tpdx=-:1' 'QUIRM.tpdx=-:3' 'mine.tplx=Mine:1' 'other.tplx=Other:3'";

TEST_F(Manager, OpensOnTheInitialTemplateWithItsTreeAndFirstPage)
{
    Templates(kQuirFolder);
    struct Case {
        const char16_t* name;
        int kind;
        std::u16string selected;
        std::vector<std::u16string> listed;
    };
    const Case cases[] = {
        {u"Mine", 0, u"Mine", {u"QUIR", u"QUIR/M", u"Mine", u"Other"}},
        {u"", 1, u"QUIR", {u"QUIR", u"Mine"}},
        {u"QUIRM", 3, u"QUIR/M", {u"QUIR/M", u"Other"}},  // string 95 opens string 333
        {u"none", 0, u"none", {u"QUIR", u"QUIR/M", u"Mine", u"Other"}},  // no node: nothing selected
    };
    for (const Case& c : cases) {
        FakeManagerWindow w;
        TemplateManagerRules m(c.name, 1, c.kind);
        m.Init(w);
        EXPECT_EQ(m.Names(), c.listed) << U8(c.name);
        if (c.selected == u"none") {
            EXPECT_EQ(m.Selected(), -1);
            EXPECT_EQ(w.shown, ManagerPage::Image);
        } else {
            ASSERT_GE(m.Selected(), 0) << U8(c.name);
            EXPECT_EQ(m.Nodes()[static_cast<std::size_t>(m.Selected())].text, c.selected);
            EXPECT_EQ(w.caption, S(66) + c.selected);
            EXPECT_EQ(w.shown, ManagerPage::Normal);  // a QUIR template's first page
        }
        EXPECT_EQ(m.GetSelectedTemplateName(), c.selected == u"none" ? u"none" : c.selected);
        EXPECT_FALSE(w.dialog.controls[kIdManagerOk].enabled);
        EXPECT_FALSE(w.dialog.controls[kIdManagerSave].enabled);
        EXPECT_EQ(m.IsChanged(), 0);
    }
    // Every template node has its page nodes: normal, image, font, general, advanced.
    FakeManagerWindow w;
    TemplateManagerRules m(u"Mine", 1, 0);
    m.Init(w);
    int mine = NodeOf(m, u"Mine");
    std::vector<std::u16string> children;
    for (const ManagerNode& n : m.Nodes())
        if (n.parent == mine)
            children.push_back(n.text);
    EXPECT_EQ(children, (std::vector<std::u16string>{S(90), S(2), S(3), S(1), S(4)}));
    EXPECT_EQ(m.Nodes()[static_cast<std::size_t>(NodeOf(m, u"Other"))].image, 4);  // type 3 + 1
    // A page node shows its page and the joined caption; Delete follows the node.
    m.OnTreeSelChanged(PageNode(m, mine, S(3)));
    EXPECT_EQ(w.shown, ManagerPage::Font);
    EXPECT_EQ(w.caption, S(66) + u"Mine" + S(41) + S(3));
    EXPECT_EQ(m.HelpTopic(), 33);
    EXPECT_FALSE(w.dialog.controls[kIdManagerDelete].enabled);
    m.OnTreeSelChanged(NodeOf(m, u"QUIR"));
    EXPECT_FALSE(w.dialog.controls[kIdManagerDelete].enabled);
    m.OnTreeSelChanged(mine);
    EXPECT_TRUE(w.dialog.controls[kIdManagerDelete].enabled);
    EXPECT_EQ(m.HelpTopic(), 30);
}

TEST_F(Manager, EditedBuiltInSavedUnderANewName)
{
    Templates(kQuirFolder);
    FakeManagerWindow w;
    TemplateManagerRules m(u"QUIR", 1, 0);
    m.Init(w);
    Edit(m, w, u"450");
    EXPECT_TRUE(w.dialog.controls[kIdManagerSave].enabled);
    auto before = Snapshot(folder);
    w.dialog.answers = {kAnswerYes};
    w.names = {std::u16string(u"my copy")};
    m.OnSaveTemplate();
    ASSERT_EQ(w.proposals.size(), 1u);
    EXPECT_EQ(w.proposals[0], u"QUIR(1)");
    EXPECT_EQ(Changed(before, Snapshot(folder)), (std::set<std::string>{"MY COPY.tplx"}));
    EXPECT_EQ(Key(folder + "MY COPY.tplx", "GeneralInformation|ParameterTemplateName"), "MY COPY");
    EXPECT_EQ(Key(folder + "MY COPY.tplx", "JobOptionGeneral|DeviceResolution"), "450");
    ASSERT_GE(m.Selected(), 0);
    EXPECT_EQ(m.Nodes()[static_cast<std::size_t>(m.Selected())].text, u"MY COPY");
    EXPECT_EQ(m.IsChanged(), 1);
    EXPECT_FALSE(w.dialog.controls[kIdManagerSave].enabled);
    EXPECT_FALSE(m.Page(ManagerPage::General)->IsModified());

    // The same name again, or one whose file another template holds, is refused.
    Edit(m, w, u"500");
    m.OnTreeSelChanged(NodeOf(m, u"QUIR"));  // MY COPY is a user template: asked (44), No
    before = Snapshot(folder);
    Edit(m, w, u"600");
    w.dialog.answers = {kAnswerYes};
    w.names = {std::u16string(u"OTHER")};
    std::ofstream(folder + "TAKEN.tplx") << "[GeneralInformation]\nQUIRFileType=2\n";  // listed nowhere
    before = Snapshot(folder);
    m.OnSaveTemplate();
    ASSERT_FALSE(w.profileBoxes.empty());
    EXPECT_EQ(w.profileBoxes.back(), S(26));  // the new-profile dialog refused a listed name
    w.dialog.answers = {kAnswerYes};
    w.names = {std::u16string(u"TAKEN")};
    m.OnSaveTemplate();
    EXPECT_EQ(w.dialog.boxes.back(), S(26));  // the file is there: never replaced
    EXPECT_TRUE(Changed(before, Snapshot(folder)).empty());
}

TEST_F(Manager, SwitchingAwayFromAnEditedUserTemplate)
{
    Templates(kQuirFolder);
    FakeManagerWindow w;
    TemplateManagerRules m(u"Mine", 1, 0);
    m.Init(w);
    const int mine = NodeOf(m, u"Mine"), other = NodeOf(m, u"Other");
    // No: the edits are discarded, nothing is written, Save is disabled.
    Edit(m, w, u"333");
    auto before = Snapshot(folder);
    w.dialog.answers = {kAnswerNo};
    m.OnTreeSelChanged(other);
    EXPECT_EQ(w.dialog.boxes.back(), u"Mine" + S(44));
    EXPECT_TRUE(Changed(before, Snapshot(folder)).empty());
    EXPECT_FALSE(w.dialog.controls[kIdManagerSave].enabled);
    EXPECT_EQ(m.IsChanged(), 1);  // a change was seen
    EXPECT_EQ(m.GetSelectedTemplateName(), u"Other");
    // Yes: the template's own listed file is written, no other.
    Edit(m, w, u"777");
    w.dialog.answers = {kAnswerYes};
    m.OnTreeSelChanged(mine);
    EXPECT_EQ(Changed(before, Snapshot(folder)), (std::set<std::string>{"other.tplx"}));
    EXPECT_EQ(Key(folder + "other.tplx", "JobOptionGeneral|DeviceResolution"), "777");
    // Another page of the same template asks nothing.
    Edit(m, w, u"800");
    std::size_t boxes = w.dialog.boxes.size();
    m.OnTreeSelChanged(PageNode(m, mine, S(4)));
    EXPECT_EQ(w.dialog.boxes.size(), boxes);
    EXPECT_TRUE(m.Page(ManagerPage::General)->IsModified());
}

TEST_F(Manager, AFailedSaveAtASwitchKeepsTheTreeOnThePreviousTemplate)
{
    Templates(kQuirFolder);
    FakeManagerWindow w;
    TemplateManagerRules m(u"Mine", 1, 0);
    m.Init(w);
    const int mine = NodeOf(m, u"Mine"), other = NodeOf(m, u"Other");
    Edit(m, w, u"444");
    ::chmod((folder + "mine.tplx").c_str(), 0444);
    auto before = Snapshot(folder);
    w.dialog.answers = {kAnswerYes};
    m.OnTreeSelChanged(other);
    EXPECT_FALSE(g_classBoxes.empty() && w.dialog.boxes.back() != S(55));  // the write warning
    EXPECT_EQ(m.Selected(), mine);
    EXPECT_EQ(w.tree.back(), "select " + std::to_string(mine));
    EXPECT_EQ(m.GetSelectedTemplateName(), u"Mine");
    EXPECT_TRUE(m.Page(ManagerPage::General)->IsModified());  // the edits stay pending
    EXPECT_TRUE(Changed(before, Snapshot(folder)).empty());
    // A rename now renames Mine, with its edits, and loses nothing of Other.
    ::chmod((folder + "mine.tplx").c_str(), 0644);
    ASSERT_TRUE(m.OnBeginLabelEdit(mine));
    EXPECT_TRUE(m.OnEndLabelEdit(mine, std::u16string(u"Renamed")));
    EXPECT_EQ(Changed(before, Snapshot(folder)), (std::set<std::string>{"mine.tplx", "RENAMED.tplx"}));
    EXPECT_FALSE(fs::exists(folder + "mine.tplx"));
    EXPECT_EQ(Key(folder + "RENAMED.tplx", "JobOptionGeneral|DeviceResolution"), "444");
    EXPECT_TRUE(fs::exists(folder + "other.tplx"));
}

TEST_F(Manager, NewTemplateWithUnsavedEdits)
{
    Templates(kQuirFolder);
    FakeManagerWindow w;
    TemplateManagerRules m(u"QUIR", 1, 0);
    m.Init(w);
    Edit(m, w, u"321");
    auto before = Snapshot(folder);
    // The built-in's edits saved as FIRST, then a new template SECOND from Mine.
    w.dialog.answers = {kAnswerYes};
    w.names = {std::u16string(u"first"), std::u16string(u"second")};
    m.OnNewTemplate();
    ASSERT_EQ(w.proposals.size(), 2u);
    EXPECT_EQ(w.proposals[0], u"QUIR(1)");
    EXPECT_EQ(w.proposals[1], u"QUIR(1)");  // the template selected when the command began
    EXPECT_EQ(Changed(before, Snapshot(folder)), (std::set<std::string>{"FIRST.tplx", "SECOND.tplx"}));
    EXPECT_EQ(Key(folder + "FIRST.tplx", "JobOptionGeneral|DeviceResolution"), "321");
    EXPECT_NE(Key(folder + "SECOND.tplx", "JobOptionGeneral|DeviceResolution"), "321");  // from QUIR
    EXPECT_EQ(m.Nodes()[static_cast<std::size_t>(m.Selected())].text, u"SECOND");
    EXPECT_EQ(w.caption, S(66) + u"SECOND");
    EXPECT_EQ(m.IsChanged(), 1);
    EXPECT_TRUE(w.dialog.controls[kIdManagerOk].enabled);
    // Without edits straight to the dialog; Cancel creates nothing.
    before = Snapshot(folder);
    w.names = {std::nullopt};
    m.OnNewTemplate();
    EXPECT_EQ(w.proposals.back(), u"SECOND(1)");
    EXPECT_TRUE(Changed(before, Snapshot(folder)).empty());
    // A QUIR name with '/' has a file without it.
    w.names = {std::u16string(u"ABCD/E")};
    m.OnNewTemplate();
    EXPECT_EQ(Changed(before, Snapshot(folder)), (std::set<std::string>{"ABCDE.tplx"}));
    EXPECT_GE(NodeOf(m, u"ABCD/E"), 0);
    // ABCDE is not listed, but its file is ABCD/E's: refused, nothing replaced.
    before = Snapshot(folder);
    w.names = {std::u16string(u"ABCDE")};
    m.OnNewTemplate();
    EXPECT_EQ(w.dialog.boxes.back(), S(26));
    EXPECT_TRUE(Changed(before, Snapshot(folder)).empty());
    EXPECT_EQ(NodeOf(m, u"ABCDE"), -1);
}

TEST_F(Manager, DeleteRemovesExactlyTheListedFile)
{
    // "Two" is listed from two.tplx; a file named after its display name belongs to nobody.
    Templates(kQuirFolder + std::string(" 'two.tplx=Two:1' 'TWO.tplx=Third:1'"));
    FakeManagerWindow w;
    TemplateManagerRules m(u"Two", 1, 0);
    m.Init(w);
    auto before = Snapshot(folder);
    w.dialog.answers = {kAnswerNo};
    m.OnDeleteTemplate();
    EXPECT_EQ(w.dialog.boxes.back(), S(46));
    EXPECT_TRUE(Changed(before, Snapshot(folder)).empty());
    w.dialog.answers = {kAnswerYes};
    const int two = NodeOf(m, u"Two");
    m.OnDeleteTemplate();
    EXPECT_EQ(Changed(before, Snapshot(folder)), (std::set<std::string>{"two.tplx"}));
    EXPECT_EQ(NodeOf(m, u"Two"), -1);
    EXPECT_FALSE(m.Nodes()[static_cast<std::size_t>(two) + 1].alive);  // its page nodes too
    EXPECT_EQ(std::count(m.Names().begin(), m.Names().end(), u"Two"), 0);
    EXPECT_EQ(m.Nodes()[static_cast<std::size_t>(m.Selected())].text, u"Third");  // the next one
    EXPECT_EQ(w.caption, S(66) + u"Third");
    EXPECT_EQ(m.IsChanged(), 1);
    EXPECT_TRUE(w.dialog.controls[kIdManagerOk].enabled);
    // A built-in is refused; a file that cannot be deleted keeps the node.
    m.OnTreeSelChanged(NodeOf(m, u"QUIR"));
    m.OnDeleteTemplate();
    EXPECT_EQ(w.dialog.boxes.back(), S(45));
    m.OnTreeSelChanged(NodeOf(m, u"Third"));
    fs::remove(folder + "TWO.tplx");
    before = Snapshot(folder);
    w.dialog.answers = {kAnswerYes};
    m.OnDeleteTemplate();
    EXPECT_EQ(w.dialog.boxes.back(), S(153));
    EXPECT_GE(NodeOf(m, u"Third"), 0);
    EXPECT_TRUE(Changed(before, Snapshot(folder)).empty());
}

TEST_F(Manager, DeleteNeverReachesOutsideTheFolder)
{
    // A display name with "../" names no file: only the listed one goes.
    Templates(kQuirFolder + std::string(" 'evil.tplx=../outside:1'"));
    std::ofstream(data + "outside.tplx") << "keep";
    FakeManagerWindow w;
    TemplateManagerRules m(u"../outside", 1, 0);
    m.Init(w);
    ASSERT_GE(m.Selected(), 0);
    w.dialog.answers = {kAnswerYes};
    m.OnDeleteTemplate();
    EXPECT_TRUE(fs::exists(data + "outside.tplx"));
    EXPECT_FALSE(fs::exists(folder + "evil.tplx"));
}

TEST_F(Manager, RenameWritesTheUpperCaseFileAndRemovesTheOldOne)
{
    Templates(kQuirFolder + std::string(" 'abcdx.tplx=ABCD/X:1'"));
    FakeManagerWindow w;
    TemplateManagerRules m(u"Mine", 1, 0);
    m.Init(w);
    int mine = NodeOf(m, u"Mine");
    auto before = Snapshot(folder);
    ASSERT_TRUE(m.OnBeginLabelEdit(mine));
    EXPECT_TRUE(m.Editing());
    EXPECT_TRUE(m.OnEndLabelEdit(mine, std::u16string(u"  My Set ")));
    EXPECT_EQ(Changed(before, Snapshot(folder)), (std::set<std::string>{"mine.tplx", "MY SET.tplx"}));
    EXPECT_EQ(Key(folder + "MY SET.tplx", "GeneralInformation|ParameterTemplateName"), "MY SET");
    EXPECT_EQ(m.Nodes()[static_cast<std::size_t>(mine)].text, u"MY SET");
    EXPECT_EQ(w.tree.back(), "label " + std::to_string(mine));
    EXPECT_EQ(w.caption, S(66) + u"MY SET");
    EXPECT_EQ(m.GetSelectedTemplateName(), u"MY SET");
    EXPECT_FALSE(m.Editing());

    // Refusals: a listed name (26), another template's file (26), a page node,
    // a cancelled edit, equal ignoring case (nothing happens).
    before = Snapshot(folder);
    struct Case {
        std::optional<std::u16string> text;
        bool reopened;
        std::u16string box;
    };
    const Case cases[] = {
        {std::u16string(u"other"), true, S(26)},
        {std::nullopt, false, u""},
        {std::u16string(u"my set"), false, u""},
        {std::u16string(u"'x'"), true, S(24)},
        {std::u16string(u"ABCDX"), false, u""},  // accepted: ABCD/X owns abcdx.tplx, ABCDX.tplx is free
    };
    int renamed = 0;
    for (const Case& c : cases) {
        w.reopened = -1;
        std::size_t boxes = w.dialog.boxes.size();
        m.OnBeginLabelEdit(mine);
        bool accepted = m.OnEndLabelEdit(mine, c.text);
        if (accepted) {
            ++renamed;
            continue;
        }
        EXPECT_EQ(w.reopened == mine, c.reopened) << (c.text ? U8(*c.text) : "cancel");
        if (!c.box.empty()) {
            ASSERT_GT(w.dialog.boxes.size(), boxes);
            EXPECT_EQ(w.dialog.boxes.back(), c.box);
        }
    }
    EXPECT_EQ(renamed, 1);  // ABCDX: its own file, the old one removed
    EXPECT_EQ(Changed(before, Snapshot(folder)), (std::set<std::string>{"MY SET.tplx", "ABCDX.tplx"}));
    EXPECT_FALSE(m.OnBeginLabelEdit(mine + 1));  // a page node
}

TEST_F(Manager, RenameOfANameThatSharesItsFileKeepsTheFile)
{
    // "ABCD/X" and "ABCDX" map to one file: the rename writes it and keeps it.
    Templates(kQuirFolder + std::string(" 'ABCDX.tplx=ABCD/X:1'"));
    FakeManagerWindow w;
    TemplateManagerRules m(u"ABCD/X", 1, 0);
    m.Init(w);
    int node = NodeOf(m, u"ABCD/X");
    ASSERT_GE(node, 0);
    m.OnBeginLabelEdit(node);
    EXPECT_TRUE(m.OnEndLabelEdit(node, std::u16string(u"ABCDX")));
    EXPECT_TRUE(fs::exists(folder + "ABCDX.tplx"));
    EXPECT_EQ(Key(folder + "ABCDX.tplx", "GeneralInformation|ParameterTemplateName"), "ABCDX");
    // A built-in is never renamed.
    int quir = NodeOf(m, u"QUIR");
    m.OnTreeSelChanged(quir);
    EXPECT_FALSE(m.CanRenameSelected());
    m.OnBeginLabelEdit(quir);
    EXPECT_FALSE(m.OnEndLabelEdit(quir, std::u16string(u"X")));
    EXPECT_EQ(w.dialog.boxes.back(), S(48));
}

TEST_F(Manager, ExportIntoTheFolderAndElsewhere)
{
    Templates(kQuirFolder);
    const std::string out = root + "/export/";
    std::ofstream(out + "unrelated.tplx") << "keep";
    FakeManagerWindow w;
    TemplateManagerRules m(u"Mine", 1, 0);
    m.Init(w);
    Edit(m, w, u"222");
    auto inFolder = Snapshot(folder);
    auto inExport = Snapshot(out);
    // Elsewhere: only the chosen file, the template folder untouched.
    w.paths = {FromUtf8(out + "my export.tplx")};
    m.OnExportTemplate();
    ASSERT_EQ(w.exportProposals.size(), 1u);
    EXPECT_EQ(w.exportProposals[0], FromUtf8(folder) + u"Mine(1).tplx");
    EXPECT_TRUE(Changed(inFolder, Snapshot(folder)).empty());
    EXPECT_EQ(Changed(inExport, Snapshot(out)), (std::set<std::string>{"my export.tplx"}));
    EXPECT_EQ(Key(out + "my export.tplx", "GeneralInformation|ParameterTemplateName"), "MY EXPORT");
    EXPECT_EQ(Key(out + "my export.tplx", "JobOptionGeneral|DeviceResolution"), "222");
    // Over an existing file only after Yes; No opens the dialog again.
    inExport = Snapshot(out);
    w.dialog.answers = {kAnswerNo};
    w.paths = {FromUtf8(out + "unrelated.tplx")};
    m.OnExportTemplate();
    EXPECT_EQ(w.dialog.boxes.back(), S(152));
    EXPECT_EQ(w.exportProposals.size(), 3u);  // asked, then a second dialog cancelled
    EXPECT_TRUE(Changed(inExport, Snapshot(out)).empty());
    w.dialog.answers = {kAnswerYes};
    w.paths = {FromUtf8(out + "unrelated.tplx")};
    m.OnExportTemplate();
    EXPECT_EQ(Changed(inExport, Snapshot(out)), (std::set<std::string>{"unrelated.tplx"}));
    EXPECT_TRUE(Changed(inFolder, Snapshot(folder)).empty());
    // A name of a template of the kind is refused wherever it goes; ".tplx" has no name.
    w.paths = {FromUtf8(out + "Other.tplx"), FromUtf8(out + ".tplx")};
    m.OnExportTemplate();
    ASSERT_GE(w.dialog.boxes.size(), 2u);
    EXPECT_EQ(w.dialog.boxes[w.dialog.boxes.size() - 2], S(26));
    EXPECT_EQ(w.dialog.boxes.back(), S(47));
    // Into the template folder: a new template, selected.
    w.paths = {FromUtf8(folder) + u"Mine(1).tplx"};
    m.OnExportTemplate();
    EXPECT_EQ(Changed(inFolder, Snapshot(folder)), (std::set<std::string>{"MINE(1).tplx"}));
    ASSERT_GE(NodeOf(m, u"MINE(1)"), 0);
    EXPECT_EQ(m.Selected(), NodeOf(m, u"MINE(1)"));
    EXPECT_EQ(m.IsChanged(), 1);
    EXPECT_TRUE(Changed(inExport, Snapshot(out)) == (std::set<std::string>{"unrelated.tplx"}));
}

TEST_F(Manager, OlderTemplatesAndOk)
{
    Templates("'Standard.tpd=-:1' 'set.tpl=My Set:1'");
    FakeManagerWindow w;
    TemplateManagerRules m(u"MY SET", 0, 0);
    m.Init(w);
    EXPECT_EQ(m.Names(), (std::vector<std::u16string>{u"Standard", u"MY SET"}));
    ASSERT_EQ(m.Nodes()[static_cast<std::size_t>(m.Selected())].text, u"MY SET");
    EXPECT_EQ(w.shown, ManagerPage::Image);  // an older template's first page
    EXPECT_EQ(w.caption, S(65) + u"MY SET");
    EXPECT_EQ(m.Page(ManagerPage::Normal), nullptr);
    // OK with edits of a user template writes its listed file.
    Edit(m, w, u"600");
    auto before = Snapshot(folder);
    EXPECT_TRUE(m.OnOK());
    EXPECT_EQ(Changed(before, Snapshot(folder)), (std::set<std::string>{"set.tpl"}));
    EXPECT_EQ(m.IsChanged(), 1);
    // OK on an edited built-in, answered No, closes without writing.
    m.OnTreeSelChanged(NodeOf(m, u"Standard"));
    Edit(m, w, u"700");
    before = Snapshot(folder);
    w.dialog.answers = {kAnswerNo};
    EXPECT_TRUE(m.OnOK());
    EXPECT_TRUE(Changed(before, Snapshot(folder)).empty());
    // Right clicks: a page node selects its template and shows no menu.
    int set = NodeOf(m, u"MY SET");
    ManagerMenu menu = m.OnTreeRClick(set + 1);
    EXPECT_FALSE(menu.shown);
    EXPECT_EQ(m.Selected(), set);
    menu = m.OnTreeRClick(set);
    EXPECT_TRUE(menu.shown && menu.rename && menu.remove);
    menu = m.OnTreeRClick(-1);
    EXPECT_TRUE(menu.shown && !menu.rename && !menu.remove);
    // The interface messages: WM_USER + 6 keeps the buttons while a change is pending.
    Edit(m, w, u"710");
    m.OnDisableButtons();
    EXPECT_TRUE(w.dialog.controls[kIdManagerOk].enabled);
    EXPECT_TRUE(w.dialog.controls[kIdManagerSave].enabled);
}

TEST_F(Manager, JunkTemplateFilesAreListedOrSkipped)
{
    Templates(kQuirFolder);
    {
        std::ofstream(folder + "binary.tplx", std::ios::binary) << std::string("\x00\xff\xfe[Gen\x01", 8);
        std::ofstream(folder + "cut.tplx") << "[GeneralInformation]\nParameterTemplateName=Cu";
        std::ofstream huge(folder + "huge.tplx");
        huge << "[GeneralInformation]\nQUIRFileType=1\nParameterTemplateName=Huge\n";
        huge << std::string(3 << 20, 'x');
    }
    FakeManagerWindow w;
    TemplateManagerRules m(u"QUIR", 1, 0);
    m.Init(w);
    for (std::size_t i = 0; i < m.Names().size(); ++i) {
        int node = NodeOf(m, m.Names()[i]);
        ASSERT_GE(node, 0);
        m.OnTreeSelChanged(node);
    }
    EXPECT_GE(m.Names().size(), 4u);
}

}  // namespace
