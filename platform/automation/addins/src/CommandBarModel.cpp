// The in-memory command-bar model: bars, controls, popups and click sinks.
#include <algorithm>
#include <map>

#include "platform/automation/addins/CommandBars.h"
#include "platform/CodePage.h"

namespace platform::automation::addins {

namespace {

// Holds a whole command-bar tree in memory, so that add-in calls can change it and the host side
// can press buttons and list the result. One shared state owns the bars, each bar owns its
// top-level controls and each popup owns its children; all of them point back to that state. Most
// calls first check that their object is not deleted, then pass the scripted-failure counter, and
// only then change anything. Deleting takes an object out of the ordered list but keeps it owned,
// so old pointers can still be called and answer with an error.
bool SameNoCase(const std::u16string& a, const std::u16string& b)
{
    // Folds only A to Z, by adding 32 ('A' 65 becomes 'a' 97); accented and other letters must
    // match exactly.
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    // The sizes are compared first because this form of std::equal reads as many units from b as a
    // has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

// Marked noreturn so that functions such as ItemByName can end in a Raise without a return value.
[[noreturn]] void Raise(const std::string& member, const std::string& text)
{
    throw AutomationError(kDispException, member, text);
}

// For Describe and error texts: a text that does not convert becomes a single "?" as a whole, so
// listing never fails on it.
std::string Utf8(const std::u16string& text)
{
    return platform::Utf16ToUtf8(text).value_or("?");
}

class ModelControls;

// One class serves both buttons and popups, told apart by m_type. Reading a caption, tag or
// tooltip only checks that the control is live; the setters go through Step, so they can be made
// to fail and are counted.
class ModelControl final : public ICommandBarControl {
public:
    ModelControl(CommandBarModel::State* state, int32_t type);
    int32_t Type() const override { return m_type; }
    std::u16string Caption() const override {
        Live("Caption");
        return m_caption;
    }
    void SetCaption(const std::u16string& caption) override {
        Step("SetCaption");
        m_caption = caption;
    }
    std::u16string Tag() const override {
        Live("Tag");
        return m_tag;
    }
    void SetTag(const std::u16string& tag) override {
        Step("SetTag");
        m_tag = tag;
    }
    std::u16string TooltipText() const override {
        Live("TooltipText");
        return m_tooltip;
    }
    void SetTooltipText(const std::u16string& text) override {
        Step("SetTooltipText");
        m_tooltip = text;
    }
    void SetVisible(bool visible) override {
        Step("SetVisible");
        m_visible = visible;
    }
    void SetEnabled(bool enabled) override {
        Step("SetEnabled");
        m_enabled = enabled;
    }
    void SetBeginGroup(bool begin) override {
        Step("SetBeginGroup");
        m_beginGroup = begin;
    }
    void SetStyle(int32_t style) override {
        Step("SetStyle");
        m_style = style;
    }
    void SetPicture(const AddInPicture& picture) override
    {
        Step("SetPicture");
        if (m_type != kControlButton)
            Raise("Picture", "the control is no button");
        // Only the presence of a picture is kept, for Describe; setting one with empty bytes
        // clears the mark.
        m_picture = !picture.png.empty();
    }
    ICommandBarControls* Controls() override;
    void Delete(bool temporary) override;
    int32_t Advise(IClickSink* sink) override;
    void Unadvise(int32_t cookie) override;

    void Live(const char* member) const
    {
        if (m_deleted)
            Raise(member, "the control was deleted");
    }
    void Step(const char* member);
    bool Deleted() const { return m_deleted; }
    void MarkDeleted();
    // Captions and tags must match exactly, case included, unlike bar names. Popups never match,
    // even with the right caption.
    bool Matches(const std::u16string& captionOrTag) const
    {
        return !m_deleted && m_type == kControlButton && (m_caption == captionOrTag || m_tag == captionOrTag);
    }
    // Calls the sinks in cookie order, which is the order they were connected. The copy keeps the
    // loop valid when a sink changes m_sinks or deletes this control, but a sink removed by an
    // earlier one during the same press is still called, so it must stay alive until the press
    // ends.
    void Fire()
    {
        bool cancel = false;
        const auto sinks = m_sinks;  // a sink may unadvise while it runs
        for (const auto& [cookie, sink] : sinks)
            sink->Click(this, &cancel);
    }
    int SinkCount() const;
    void Describe(std::string& out, int depth) const;
    ModelControls* Children() { return m_children.get(); }
    // Set by ModelControls::Add, the owning list; Delete uses it to leave that list's order.
    ModelControls* parent = nullptr;

private:
    CommandBarModel::State* m_state;
    int32_t m_type;
    std::u16string m_caption, m_tag, m_tooltip;
    bool m_visible = true, m_enabled = true, m_beginGroup = false, m_picture = false, m_deleted = false;
    int32_t m_style = 0;
    // Cookie to sink. The sinks are not owned: each must outlive its connection.
    std::map<int32_t, IClickSink*> m_sinks;
    // Null for buttons, so a null check also serves as the test for a popup.
    std::unique_ptr<ModelControls> m_children;
};

// Keeps two lists: m_all owns every control ever added, m_order holds the live ones in display
// order. Indexes, searches and listings go by m_order, so a deletion shifts the later indexes down
// by one.
class ModelControls final : public ICommandBarControls {
public:
    explicit ModelControls(CommandBarModel::State* state) : m_state(state) {}
    int32_t Count() const override;
    ICommandBarControl* Item(int32_t index) override;
    ICommandBarControl* ItemByCaption(const std::u16string& caption) override;
    ICommandBarControl* Add(int32_t type, int32_t id, const std::u16string& parameter, int32_t before,
                            bool temporary) override;
    std::vector<ModelControl*> LiveControls() const
    {
        std::vector<ModelControl*> live;
        for (const auto& control : m_all)
            if (!control->Deleted())
                live.push_back(control.get());
        return live;
    }
    // Only takes the control out of the order; it stays in m_all, so a control may call this on
    // its parent from within its own Delete. A control not in the order is ignored.
    void Remove(ModelControl* control)
    {
        auto it = std::find(m_order.begin(), m_order.end(), control);
        if (it != m_order.end())
            m_order.erase(it);
    }
    // A reference to the live list: code that deletes while looping must copy it first, as
    // MarkDeleted and ModelBar::Delete do.
    const std::vector<ModelControl*>& Order() const { return m_order; }

private:
    CommandBarModel::State* m_state;
    std::vector<std::unique_ptr<ModelControl>> m_all;  // deleted ones stay owned
    std::vector<ModelControl*> m_order;                // the live ones, in bar order
};

class ModelBar final : public ICommandBar {
public:
    ModelBar(CommandBarModel::State* state, std::u16string name) : m_state(state), m_name(std::move(name)), m_controls(state) {}
    std::u16string Name() const override {
        Live("Name");
        return m_name;
    }
    ICommandBarControls* Controls() override;
    void SetVisible(bool visible) override;
    void Delete() override;
    ICommandBarControl* FindControl(int32_t type, int32_t id, const std::u16string& tag, bool visibleOnly,
                                    bool recursive) override;
    // Called before the state's Step, so a call on a deleted bar raises this error and does not
    // count towards a scripted failure.
    void Live(const char* member) const
    {
        if (m_deleted)
            Raise(member, "the command bar was deleted");
    }
    bool Deleted() const { return m_deleted; }
    ModelControls& Own() { return m_controls; }
    // Skips the live check and Step, so listing the model never uses up a scripted failure.
    void Describe(std::string& out) const
    {
        out += "bar \"" + Utf8(m_name) + "\"" + (m_visible ? " visible" : "") + "\n";
        for (const ModelControl* control : m_controls.Order())
            control->Describe(out, 1);
    }

private:
    CommandBarModel::State* m_state;
    std::u16string m_name;
    bool m_visible = false, m_deleted = false;
    ModelControls m_controls;
};

}  // namespace

// Defined after the bar and control classes because it owns ModelBar objects; the members that
// call into it therefore have their bodies further down. It hands out raw pointers to itself,
// which hold because the bars and controls are destroyed along with it.
struct CommandBarModel::State {
    std::vector<std::unique_ptr<ModelBar>> all;  // deleted ones stay owned
    std::vector<ModelBar*> order;
    ModelBar* menuBar = nullptr;
    // One counter for the whole model, so a cookie from one control is never valid on another.
    int32_t nextCookie = 1;
    std::map<std::string, std::pair<int, int>> failures;  // operation: nth, seen

    // Counts by operation name alone, across all objects: "Add" covers both new bars and new
    // controls. With nth 2 the first call passes, the second raises and the third passes again;
    // with nth 0 each call raises. Names without an entry are not counted.
    void Step(const std::string& operation)
    {
        auto it = failures.find(operation);
        if (it == failures.end())
            return;
        ++it->second.second;
        if (it->second.first == 0 || it->second.first == it->second.second)
            Raise(operation, "scripted failure");
    }
    // Gathers the controls of the live bars and, through pending, those nested in popups at any
    // depth. The result is a separate list, so callers can act on a control without disturbing the
    // walk.
    std::vector<ModelControl*> AllControls() const
    {
        std::vector<ModelControl*> out;
        std::vector<ModelControls*> pending;
        for (ModelBar* bar : order)
            pending.push_back(&bar->Own());
        while (!pending.empty()) {
            ModelControls* controls = pending.back();
            pending.pop_back();
            for (ModelControl* control : controls->Order()) {
                out.push_back(control);
                if (control->Children())
                    pending.push_back(control->Children());
            }
        }
        return out;
    }
};

namespace {

ModelControl::ModelControl(CommandBarModel::State* state, int32_t type) : m_state(state), m_type(type)
{
    if (type == kControlPopup)
        m_children = std::make_unique<ModelControls>(state);
}

// The live check comes first, so calls on a deleted control are not counted. Setters call this
// before they assign, so a scripted failure leaves the old value in place.
void ModelControl::Step(const char* member)
{
    Live(member);
    m_state->Step(member);
}

ICommandBarControls* ModelControl::Controls()
{
    Step("Controls");
    if (!m_children)
        Raise("Controls", "the control is no popup");
    return m_children.get();
}

// Deletes the whole subtree: nested controls are marked too and their sinks dropped, so SinkCount
// falls at once. It does not take this control out of its parent's order; the caller does that. No
// Step is called here, so deleting a popup counts as one "Delete" however many children it has.
void ModelControl::MarkDeleted()
{
    m_deleted = true;
    m_sinks.clear();
    // Loops over a copy because Remove erases from the list being walked.
    if (m_children)
        for (ModelControl* child : std::vector<ModelControl*>(m_children->Order())) {
            child->MarkDeleted();
            m_children->Remove(child);
        }
}

void ModelControl::Delete(bool)
{
    Step("Delete");
    MarkDeleted();
    if (parent)
        parent->Remove(this);
}

// Connecting the same sink twice gives two cookies, and the sink then hears each press twice until
// both are removed.
int32_t ModelControl::Advise(IClickSink* sink)
{
    Step("Advise");
    if (m_type != kControlButton || sink == nullptr)
        Raise("Advise", "the control has no click event");
    const int32_t cookie = m_state->nextCookie++;
    m_sinks[cookie] = sink;
    return cookie;
}

void ModelControl::Unadvise(int32_t cookie)
{
    Step("Unadvise");
    // A cookie already removed, or one given out by another control, erases nothing and raises.
    if (m_sinks.erase(cookie) == 0)
        Raise("Unadvise", "no such connection");
}

int ModelControl::SinkCount() const
{
    return int(m_sinks.size());
}

void ModelControl::Describe(std::string& out, int depth) const
{
    // Two spaces per level: a control directly on a bar has depth 1 and gets two, a control in its
    // popup gets four. The marks for group, picture and sinks appear only when set.
    out += std::string(size_t(depth) * 2, ' ') + (m_type == kControlPopup ? "popup" : "button") + " \"" +
           Utf8(m_caption) + "\" tag=\"" + Utf8(m_tag) + "\" tip=\"" + Utf8(m_tooltip) + "\"" +
           (m_beginGroup ? " group" : "") + (m_picture ? " picture" : "") +
           (m_sinks.empty() ? "" : " sinks=" + std::to_string(m_sinks.size())) + "\n";
    if (m_children)
        for (const ModelControl* child : m_children->Order())
            child->Describe(out, depth + 1);
}

int32_t ModelControls::Count() const
{
    m_state->Step("Count");
    return int32_t(m_order.size());
}

ICommandBarControl* ModelControls::Item(int32_t index)
{
    m_state->Step("Item");
    // The lower bound is tested first, so the cast to size_t never sees a negative index.
    if (index < 1 || size_t(index) > m_order.size())
        Raise("Item", "no control at index " + std::to_string(index));
    return m_order[size_t(index) - 1];
}

ICommandBarControl* ModelControls::ItemByCaption(const std::u16string& caption)
{
    m_state->Step("ItemByCaption");
    // Caption() cannot raise here, since m_order holds no deleted controls, and it is not counted
    // as a scripted operation.
    for (ModelControl* control : m_order)
        if (control->Caption() == caption)
            return control;
    return nullptr;
}

ICommandBarControl* ModelControls::Add(int32_t type, int32_t, const std::u16string&, int32_t before, bool)
{
    m_state->Step("Add");
    if (type != kControlButton && type != kControlPopup)
        Raise("Add", "unknown control type " + std::to_string(type));
    // The list holds owning pointers, so its growth moves only those and the control addresses
    // handed out earlier stay valid.
    m_all.push_back(std::make_unique<ModelControl>(m_state, type));
    ModelControl* control = m_all.back().get();
    control->parent = this;
    // The position counts from 1: with three controls, before 2 inserts at offset 1, ahead of the
    // second. Zero, negative values and anything above 3 append at the end.
    if (before >= 1 && size_t(before) <= m_order.size())
        m_order.insert(m_order.begin() + (before - 1), control);
    else
        m_order.push_back(control);
    return control;
}

ICommandBarControls* ModelBar::Controls()
{
    Live("Controls");
    m_state->Step("Controls");
    return &m_controls;
}

void ModelBar::SetVisible(bool visible)
{
    Live("Visible");
    m_state->Step("SetVisible");
    m_visible = visible;
}

void ModelBar::Delete()
{
    Live("Delete");
    m_state->Step("Delete");
    // Checked before anything changes, so a refused delete leaves the menu bar and its controls
    // intact.
    if (this == m_state->menuBar)
        Raise("Delete", "the menu bar cannot be deleted");
    // The controls are marked one by one because an add-in may still hold pointers to them; the
    // loop runs over a copy since Remove shortens the original.
    for (ModelControl* control : std::vector<ModelControl*>(m_controls.Order())) {
        control->MarkDeleted();
        m_controls.Remove(control);
    }
    m_deleted = true;
    auto& order = m_state->order;
    order.erase(std::remove(order.begin(), order.end(), this), order.end());
}

// Searches level by level: pending is a queue, so a match on the bar itself wins over one inside a
// popup, even when the popup stands first. Type 0 and an empty tag match anything, so passing both
// returns the bar's first control, or null on an empty bar.
ICommandBarControl* ModelBar::FindControl(int32_t type, int32_t, const std::u16string& tag, bool, bool recursive)
{
    Live("FindControl");
    m_state->Step("FindControl");
    std::vector<ModelControls*> pending{&m_controls};
    while (!pending.empty()) {
        ModelControls* controls = pending.front();
        pending.erase(pending.begin());
        for (ModelControl* control : controls->Order()) {
            if ((type == 0 || control->Type() == type) && (tag.empty() || control->Tag() == tag))
                return control;
            if (recursive && control->Children())
                pending.push_back(control->Children());
        }
    }
    return nullptr;
}

}  // namespace

CommandBarModel::CommandBarModel(const std::vector<std::u16string>& bars) : m_state(std::make_shared<State>())
{
    m_state->all.push_back(std::make_unique<ModelBar>(m_state.get(), u"Menu Bar"));
    m_state->menuBar = m_state->all.back().get();
    m_state->order.push_back(m_state->menuBar);
    // No failure can be scripted yet, so this call cannot raise.
    m_state->menuBar->SetVisible(true);
    for (const auto& name : bars) {
        m_state->all.push_back(std::make_unique<ModelBar>(m_state.get(), name));
        m_state->order.push_back(m_state->all.back().get());
    }
}

CommandBarModel::~CommandBarModel() = default;

ICommandBar* CommandBarModel::ActiveMenuBar()
{
    m_state->Step("ActiveMenuBar");
    return m_state->menuBar;
}

int32_t CommandBarModel::Count() const
{
    m_state->Step("Count");
    return int32_t(m_state->order.size());
}

// Indexes follow the order of live bars: the menu bar, which cannot be deleted, stays at 1.
ICommandBar* CommandBarModel::Item(int32_t index)
{
    m_state->Step("Item");
    if (index < 1 || size_t(index) > m_state->order.size())
        Raise("Item", "no command bar at index " + std::to_string(index));
    return m_state->order[size_t(index) - 1];
}

ICommandBar* CommandBarModel::ItemByName(const std::u16string& name)
{
    m_state->Step("ItemByName");
    if (ICommandBar* bar = Find(name))
        return bar;
    Raise("Item", "no command bar named \"" + Utf8(name) + "\"");
}

ICommandBar* CommandBarModel::Add(const std::u16string& name, int32_t position, bool, bool)
{
    m_state->Step("Add");
    // Names are compared without regard to ASCII case, so adding "tools" fails while "Tools"
    // exists. The name of a deleted bar is free again, because Find looks only at live bars.
    if (Find(name))
        Raise("Add", "a command bar named \"" + Utf8(name) + "\" exists");
    m_state->all.push_back(std::make_unique<ModelBar>(m_state.get(), name));
    ModelBar* bar = m_state->all.back().get();
    (void)position;  // the docking position: top, left, ...; the model does not draw
    m_state->order.push_back(bar);
    return bar;
}

// Has no Step of its own, so the lookups inside Add and ItemByName do not count as extra
// operations.
ICommandBar* CommandBarModel::Find(const std::u16string& name)
{
    for (ModelBar* bar : m_state->order)
        if (SameNoCase(bar->Name(), name))
            return bar;
    return nullptr;
}

// Presses one button at most, then stops. True means a button matched, even if no sink was
// connected to it.
bool CommandBarModel::Click(const std::u16string& captionOrTag)
{
    for (ModelControl* control : m_state->AllControls())
        if (control->Matches(captionOrTag)) {
            control->Fire();
            return true;
        }
    return false;
}

int CommandBarModel::SinkCount() const
{
    int count = 0;
    for (const ModelControl* control : m_state->AllControls())
        count += control->SinkCount();
    return count;
}

std::string CommandBarModel::Describe() const
{
    std::string out;
    for (const ModelBar* bar : m_state->order)
        bar->Describe(out);
    return out;
}

void CommandBarModel::FailOn(const std::string& operation, int nth)
{
    // Setting the same operation again replaces the earlier rule and restarts its count at 0, so
    // nth counts calls made from now on.
    m_state->failures[operation] = {nth, 0};
}

}  // namespace platform::automation::addins
