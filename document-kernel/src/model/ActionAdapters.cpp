// The writer adapters of actions and animations.
#include <new>

#include "model/ModelAdapters.h"
#include "model/QuirAnimations.h"
#include "model/QuirGraphics.h"
#include "model/QuirWriters.h"
#include "zem/ZemResult.h"


// Edits the Action list of a CQuirActions node. Appending is inserting at the current count, so
// AddAction and InsertAction share one path, and both hand out the writer interface of the new
// CQuirAction, not the node itself.
class CQuirActionsAdapter final
    : public TQuirWriterLevel<CQuirActions, CQuirPlainAdapter, IQuirActionsWriter, QUIR_ID_ACTIONS_WRITER> {
public:
    using TQuirWriterLevel::TQuirWriterLevel;
    void* SetHighlightMode(int32_t mode) override { return SetMember(Node(), &CQuirActions::HighlightMode, mode); }
    // The interface has no result here, so the code that RemoveNotifying returns is dropped;
    // RemoveOperation below passes it on.
    void RemoveAction(int32_t index) override { RemoveNotifying(Node(), Node().Action, index); }
    IQuirActionWriter* AddAction() override { return InsertAction(Node().GetActionCount()); }
    IQuirActionWriter* InsertAction(int32_t index) override
    {
        // A negative index means the front: -3 becomes 0, where a plain cast to size_t would give
        // a huge position. An index past the end goes on to InsertNewNode unchanged.
        size_t position = index < 0 ? 0 : static_cast<size_t>(index);
        return InsertNewNode<IQuirActionWriter, CQuirAction>(Node(), Node().Action, position, QUIR_ID_ACTION_WRITER);
    }
    int32_t MoveAction(int32_t from, int32_t to) override { return MoveNotifying(Node(), Node().Action, from, to); }
};

// Edits the Operations list of one action. The New methods append an operation of a fixed kind and
// return its writer; another order is reached afterwards with MoveOperation.
class CQuirActionAdapter final
    : public TQuirWriterLevel<CQuirAction, CQuirPlainAdapter, IQuirActionWriter, QUIR_ID_ACTION_WRITER> {
public:
    using TQuirWriterLevel::TQuirWriterLevel;
    void* SetEvent(int32_t event) override { return SetMember(Node(), &CQuirAction::Event, event); }
    int32_t RemoveOperation(int32_t index) override { return RemoveNotifying(Node(), Node().Operations, index); }
    void* ClearOperations() override
    {
        // The change is reported even when the list was already empty.
        Node().Operations.clear();
        return NotifyModified();
    }
    int32_t MoveOperation(int32_t from, int32_t to) override
    {
        return MoveNotifying(Node(), Node().Operations, from, to);
    }
    IQuirGotoActionWriter* NewGoto() override { return New<IQuirGotoActionWriter, CQuirGotoAction>(QUIR_ID_GOTO_ACTION_WRITER); }
    IQuirGotoRActionWriter* NewGotoR() override
    {
        return New<IQuirGotoRActionWriter, CQuirGotoRAction>(QUIR_ID_GOTO_R_ACTION_WRITER);
    }
    IQuirLaunchActionWriter* NewLaunch() override
    {
        return New<IQuirLaunchActionWriter, CQuirLaunchAction>(QUIR_ID_LAUNCH_ACTION_WRITER);
    }
    IQuirURIActionWriter* NewURI() override { return New<IQuirURIActionWriter, CQuirURIAction>(QUIR_ID_U_R_I_ACTION_WRITER); }
    IQuirSoundActionWriter* NewSound() override
    {
        return New<IQuirSoundActionWriter, CQuirSoundAction>(QUIR_ID_SOUND_ACTION_WRITER);
    }
    IQuirMovieActionWriter* NewMovie() override
    {
        return New<IQuirMovieActionWriter, CQuirMovieAction>(QUIR_ID_MOVIE_ACTION_WRITER);
    }
    IQuirSubmitActionWriter* NewSubmit() override
    {
        return New<IQuirSubmitActionWriter, CQuirSubmitAction>(QUIR_ID_SUBMIT_ACTION_WRITER);
    }
    IQuirResetActionWriter* NewReset() override
    {
        return New<IQuirResetActionWriter, CQuirResetAction>(QUIR_ID_RESET_ACTION_WRITER);
    }
    IQuirRunScriptActionWriter* NewRunScript() override
    {
        return New<IQuirRunScriptActionWriter, CQuirRunScriptAction>(QUIR_ID_RUN_SCRIPT_ACTION_WRITER);
    }

private:
    // T is the node class to create and R the writer interface returned for it. The id must be the
    // one of R, because the compiler cannot check that the two belong together. Passing
    // list.size() as the position puts the new operation last.
    template <typename R, typename T>
    R* New(int32_t id)
    {
        auto& list = Node().Operations;
        return InsertNewNode<R, T>(Node(), list, list.size(), id);
    }
};

// The destination setters of Goto and GotoR.
template <typename Owner, typename Interface, int32_t Id>
class TQuirDestinationAdapter : public TQuirWriterLevel<Owner, CQuirPlainAdapter, Interface, Id> {
public:
    using TQuirWriterLevel<Owner, CQuirPlainAdapter, Interface, Id>::TQuirWriterLevel;
    // The destination fields lie one level down, in the node's Dest member, so these setters use
    // the private Set below, where the other adapters call SetMember on the node.
    void* SetType(int32_t type) override { return Set(&CQuirDest::Type, type); }
    void* SetPageID(int32_t id) override
    {
        // Page identifier and page number go through methods of Dest instead of a plain member
        // write, so the change has to be reported here by hand.
        this->Node().Dest.SetPageID(id);
        return this->NotifyModified();
    }
    void* SetPageNum(int32_t number) override
    {
        this->Node().Dest.SetPageNumber(number);
        return this->NotifyModified();
    }
    void* SetAnchorName(const char16_t* name) override
    {
        AssignTextMember(this->Node().Dest.AnchorName, name);
        return this->NotifyModified();
    }
    void* SetLeft(double value) override { return Set(&CQuirDest::Left, value); }
    void* SetRight(double value) override { return Set(&CQuirDest::Right, value); }
    void* SetTop(double value) override { return Set(&CQuirDest::Top, value); }
    void* SetBottom(double value) override { return Set(&CQuirDest::Bottom, value); }
    void* SetZoom(double value) override { return Set(&CQuirDest::Zoom, value); }

private:
    // M is deduced from the member pointer and from the value, so a setter whose parameter type
    // differs from the field's type does not compile. The value is stored without a range check.
    template <typename M>
    void* Set(M CQuirDest::*member, M value)
    {
        this->Node().Dest.*member = value;
        return this->NotifyModified();
    }
};

// The inherited destination setters are the whole interface; unlike CQuirGotoRAdapter, this class
// keeps the inherited SetPageID, which passes the identifier on to Dest.
class CQuirGotoAdapter final
    : public TQuirDestinationAdapter<CQuirGotoAction, IQuirGotoActionWriter, QUIR_ID_GOTO_ACTION_WRITER> {
public:
    using TQuirDestinationAdapter::TQuirDestinationAdapter;
};

// Adds the file and the window flag to the destination setters. SetPageNum and SetAnchorName stay
// as inherited, so a place in the other file is given by page number or anchor name.
class CQuirGotoRAdapter final
    : public TQuirDestinationAdapter<CQuirGotoRAction, IQuirGotoRActionWriter, QUIR_ID_GOTO_R_ACTION_WRITER> {
public:
    using TQuirDestinationAdapter::TQuirDestinationAdapter;
    // No page identifier names a page of another file: nothing is stored.
    void* SetPageID(int32_t) override { return nullptr; }
    void* SetNewWindow(uint8_t newWindow) override { return SetMember(Node(), &CQuirGotoRAction::NewWindow, newWindow); }
    void* SetFile(const char16_t* file) override { return SetTextMember(Node(), &CQuirGotoRAction::File, file); }
};

class CQuirLaunchAdapter final
    : public TQuirWriterLevel<CQuirLaunchAction, CQuirPlainAdapter, IQuirLaunchActionWriter, QUIR_ID_LAUNCH_ACTION_WRITER> {
public:
    using TQuirWriterLevel::TQuirWriterLevel;
    void* SetOSType(int32_t type) override { return SetMember(Node(), &CQuirLaunchAction::OSType, type); }
    void* SetParameters(const char16_t* parameters) override
    {
        return SetTextMember(Node(), &CQuirLaunchAction::Parameters, parameters);
    }
    void* SetFile(const char16_t* file) override
    {
        // A refused reference returns null before anything is touched: the node keeps its earlier
        // file and no change is reported. OSType and Parameters have no such test.
        if (!IsLaunchReference(file))
            return nullptr;
        Node().File.Name().AssignText(file);
        return NotifyModified();
    }

private:
    static bool IsLaunchReference(const char16_t* file)
    {
        if (!file)
            return false;
        if (file[0] == u'@')
            return true;
        const char16_t* scheme = u"file://";
        // The loop needs no length check: when the text is shorter than the scheme, its
        // terminating zero differs from the scheme character and ends the comparison. "file:/x"
        // matches up to index 5 and fails at index 6, where 'x' stands in place of the second
        // slash.
        for (int i = 0; scheme[i]; ++i) {
            char16_t c = file[i];
            // Lowers A to Z by hand, independent of the locale; the scheme literal must therefore
            // stay in lower case.
            if (c >= u'A' && c <= u'Z')
                c = static_cast<char16_t>(c - u'A' + u'a');
            if (c != scheme[i])
                return false;
        }
        return true;
    }
};

class CQuirURIAdapter final
    : public TQuirWriterLevel<CQuirURIAction, CQuirPlainAdapter, IQuirURIActionWriter, QUIR_ID_U_R_I_ACTION_WRITER> {
public:
    using TQuirWriterLevel::TQuirWriterLevel;
    void* SetURI(const char16_t* uri) override { return SetTextMember(Node(), &CQuirURIAction::URI, uri); }
    void* SetBase(const char16_t* base) override { return SetTextMember(Node(), &CQuirURIAction::Base, base); }
};

// A sound is held twice in the node: as an id, which ResolveResources looks up, and as a resolved
// pointer, which GetSound returns. SetSound writes both so that they name the same resource.
class CQuirSoundAdapter final
    : public TQuirWriterLevel<CQuirSoundAction, CQuirPlainAdapter, IQuirSoundActionWriter, QUIR_ID_SOUND_ACTION_WRITER> {
public:
    using TQuirWriterLevel::TQuirWriterLevel;
    void* SetVolume(int32_t volume) override { return SetMember(Node(), &CQuirSoundAction::Volume, volume); }
    void* SetSynchronous(uint8_t value) override { return SetMember(Node(), &CQuirSoundAction::Synchronous, value); }
    void* SetRepeat(uint8_t value) override { return SetMember(Node(), &CQuirSoundAction::Repeat, value); }
    void* SetSound(IQuirAudio* audio) override
    {
        // CastTo yields the object's CQuirNode part, so the result is first taken as CQuirNode and
        // only then cast down; going straight to CQuirAudio would skip a pointer adjustment the
        // compiler may need. The downcast is unchecked, so the interface must belong to a
        // CQuirAudio node.
        auto* node = audio ? static_cast<CQuirAudio*>(static_cast<CQuirNode*>(audio->CastTo(QUIR_ID_NODE))) : nullptr;
        Node().ResolvedSound = node;
        // A null audio clears the reference: the pointer becomes null and the id 0, which
        // ResolveReference takes as nothing to look up.
        Node().Sound = node ? node->ID : 0;
        return NotifyModified();
    }
};

class CQuirMovieAdapter final
    : public TQuirWriterLevel<CQuirMovieAction, CQuirPlainAdapter, IQuirMovieActionWriter, QUIR_ID_MOVIE_ACTION_WRITER> {
public:
    using TQuirWriterLevel::TQuirWriterLevel;
    void* SetMovie(IQuirVideo* video) override
    {
        auto* node = video ? static_cast<CQuirVideo*>(static_cast<CQuirNode*>(video->CastTo(QUIR_ID_NODE))) : nullptr;
        // Only the id is stored for a movie; unlike SetSound, no resolved pointer is set along
        // with it. A null video stores 0.
        return SetMember(Node(), &CQuirMovieAction::Movie, node ? node->ID : 0);
    }
    void* SetOperator(int32_t op) override { return SetMember(Node(), &CQuirMovieAction::Operator, op); }
};

namespace {

// Shared by the submit and reset adapters, whose nodes each have their own Fields list. The owner
// is passed besides the list because the change is reported on the node. Names are appended in
// call order and a repeated name is not filtered out.
int32_t AppendField(CQuirNode& owner, std::vector<CWideString>& fields, const char16_t* name)
{
    // A null or empty name is refused before the list is touched.
    if (!name || !*name)
        return ZEM_E_INVALID_ARG;
    // A failed insertion returns before the notification, so a change is reported only when the
    // name is really in the list.
    if (InsertListItem(fields, fields.size(), CWideString(name)) != 0)
        return ZEM_E_NO_MEMORY;
    NotifyNodeModified(owner);
    return ZEM_OK;
}

}  // namespace

class CQuirSubmitAdapter final
    : public TQuirWriterLevel<CQuirSubmitAction, CQuirPlainAdapter, IQuirSubmitActionWriter, QUIR_ID_SUBMIT_ACTION_WRITER> {
public:
    using TQuirWriterLevel::TQuirWriterLevel;
    void* SetType(int32_t type) override { return SetMember(Node(), &CQuirSubmitAction::Type, type); }
    void* SetURI(const char16_t* uri) override { return SetTextMember(Node(), &CQuirSubmitAction::URI, uri); }
    int32_t AddField(const char16_t* name) override { return AppendField(Node(), Node().Fields, name); }
};

class CQuirResetAdapter final
    : public TQuirWriterLevel<CQuirResetAction, CQuirPlainAdapter, IQuirResetActionWriter, QUIR_ID_RESET_ACTION_WRITER> {
public:
    using TQuirWriterLevel::TQuirWriterLevel;
    int32_t AddField(const char16_t* name) override { return AppendField(Node(), Node().Fields, name); }
};

// Works like the sound adapter: SetScript keeps the id and the resolved pointer in step, and a
// null script clears both.
class CQuirRunScriptAdapter final
    : public TQuirWriterLevel<CQuirRunScriptAction, CQuirPlainAdapter, IQuirRunScriptActionWriter,
                              QUIR_ID_RUN_SCRIPT_ACTION_WRITER> {
public:
    using TQuirWriterLevel::TQuirWriterLevel;
    void* SetRefresh(uint8_t refresh) override { return SetMember(Node(), &CQuirRunScriptAction::Refresh, refresh); }
    void* SetScript(IQuirScript* script) override
    {
        // The same two-step cast as in SetSound; the interface must belong to a CQuirScript node.
        auto* node = script ? static_cast<CQuirScript*>(static_cast<CQuirNode*>(script->CastTo(QUIR_ID_NODE))) : nullptr;
        Node().ResolvedScript = node;
        Node().Script = node ? node->ID : 0;
        return NotifyModified();
    }
};

// Each node class names the adapter that writes it. The definitions stand here because the adapter
// classes are declared in this source file, so a new kind of action needs both its adapter above
// and its line in this list.
CQuirWriterAdapter* CQuirActions::GetWriterAdapter() { return AdapterOf<CQuirActionsAdapter>(); }
CQuirWriterAdapter* CQuirAction::GetWriterAdapter() { return AdapterOf<CQuirActionAdapter>(); }
CQuirWriterAdapter* CQuirGotoAction::GetWriterAdapter() { return AdapterOf<CQuirGotoAdapter>(); }
CQuirWriterAdapter* CQuirGotoRAction::GetWriterAdapter() { return AdapterOf<CQuirGotoRAdapter>(); }
CQuirWriterAdapter* CQuirLaunchAction::GetWriterAdapter() { return AdapterOf<CQuirLaunchAdapter>(); }
CQuirWriterAdapter* CQuirURIAction::GetWriterAdapter() { return AdapterOf<CQuirURIAdapter>(); }
CQuirWriterAdapter* CQuirSoundAction::GetWriterAdapter() { return AdapterOf<CQuirSoundAdapter>(); }
CQuirWriterAdapter* CQuirMovieAction::GetWriterAdapter() { return AdapterOf<CQuirMovieAdapter>(); }
CQuirWriterAdapter* CQuirSubmitAction::GetWriterAdapter() { return AdapterOf<CQuirSubmitAdapter>(); }
CQuirWriterAdapter* CQuirResetAction::GetWriterAdapter() { return AdapterOf<CQuirResetAdapter>(); }
CQuirWriterAdapter* CQuirRunScriptAction::GetWriterAdapter() { return AdapterOf<CQuirRunScriptAdapter>(); }

// Both getters return the pointer kept by the setter or by ResolveResources and look nothing up
// themselves. After the id alone has changed, the pointer is stale until ResolveResources runs.
IQuirAudio* CQuirSoundAction::GetSound() { return ResolvedSound; }
IQuirScript* CQuirRunScriptAction::GetScript() { return ResolvedScript; }

namespace {

// Looks the referenced resource up and keeps it (null when it does not
// resolve): 5 without resources, 0 when one is kept afterwards, else 1.
template <typename T>
int32_t ResolveReference(CQuirResourceHolder* resources, int32_t type, int32_t id, T*& resolved)
{
    if (!resources)
        return ZEM_E_INVALID_ARG;
    // With id 0 the lookup is skipped and a pointer already present survives, so the result can
    // still be ZEM_OK. With any other id the old pointer is overwritten, and it becomes null when
    // nothing is found or when the resource found is not a T.
    if (id != 0)
        resolved = dynamic_cast<T*>(QuirFindResource(resources, type, id));
    return resolved ? ZEM_OK : ZEM_E_FAIL;
}

}  // namespace

int32_t CQuirSoundAction::ResolveResources(CQuirResourceHolder* resources)
{
    // The type code and the class of ResolvedSound must agree: a resource of another class fails
    // the dynamic_cast and the call returns ZEM_E_FAIL.
    return ResolveReference(resources, 16, Sound, ResolvedSound);
}

int32_t CQuirRunScriptAction::ResolveResources(CQuirResourceHolder* resources)
{
    return ResolveReference(resources, 11, Script, ResolvedScript);
}

// Animations.
class CQuirAnimationAdapter final
    : public TQuirWriterLevel<CQuirAnimation, CQuirPlainAdapter, IQuirAnimationWriter, QUIR_ID_ANIMATION_WRITER> {
public:
    using TQuirWriterLevel::TQuirWriterLevel;
    // Replaces the whole list with a copy of the first count ids, in the same order and with
    // duplicates kept. {4, 7, 4} with count 3 is stored as three entries.
    int32_t SetRefIDList(const int32_t* ids, int32_t count) override
    {
        // An empty list cannot be set this way; ClearRefIDList is the call that removes it.
        if (!ids || count <= 0)
            return ZEM_E_INVALID_ARG;
        auto list = std::unique_ptr<std::vector<int32_t>>(new (std::nothrow) std::vector<int32_t>());
        if (!list)
            return ZEM_E_NO_MEMORY;
        // The new list is filled before the node is touched, so running out of memory leaves the
        // earlier list in place. The exception is turned into a result code here, like the null
        // from the nothrow new above.
        try {
            list->assign(ids, ids + count);
        } catch (const std::bad_alloc&) {
            return ZEM_E_NO_MEMORY;
        }
        Node().RefIDList = std::move(list);
        NotifyModified();
        return ZEM_OK;
    }
    void* ClearRefIDList() override
    {
        // Drops the list object itself, so RefIDList is null afterwards, not an empty vector.
        // Readers must test the pointer.
        Node().RefIDList.reset();
        return NotifyModified();
    }
    void* SetTrigger(int32_t trigger) override { return SetMember(Node(), &CQuirAnimation::Trigger, trigger); }
    int32_t RemoveAnimation(int32_t index) override { return RemoveNotifying(Node(), Node().Animations, index); }
    void* ClearAnimations() override
    {
        Node().Animations.clear();
        return NotifyModified();
    }
    int32_t MoveAnimation(int32_t from, int32_t to) override
    {
        return MoveNotifying(Node(), Node().Animations, from, to);
    }
    IQuirAnimationBaseWriter* NewSimpleAnimation() override { return New<CQuirSimpleAnimation>(); }
    IQuirAnimationBaseWriter* NewSetAnimation() override { return New<CQuirSetAnimation>(); }
    IQuirAnimationBaseWriter* NewMotionAnimation() override { return New<CQuirMotionAnimation>(); }
    IQuirAnimationBaseWriter* NewColorAnimation() override { return New<CQuirColorAnimation>(); }

private:
    // The kind of animation is chosen by T alone. The caller gets the common base interface, which
    // TQuirAnimationBaseLevel supplies for all four kinds, so the id is the same each time.
    template <typename T>
    IQuirAnimationBaseWriter* New()
    {
        auto& list = Node().Animations;
        return InsertNewNode<IQuirAnimationBaseWriter, T>(Node(), list, list.size(), QUIR_ID_ANIMATION_BASE_WRITER);
    }
};

// The middle layer of the child animation adapters: it implements the setters common to all kinds,
// and the adapters below stack their own interface on top. Owner is the concrete node class, while
// the fields written belong to its base CQuirAnimationBase.
template <typename Owner>
class TQuirAnimationBaseLevel
    : public TQuirWriterLevel<Owner, CQuirPlainAdapter, IQuirAnimationBaseWriter, QUIR_ID_ANIMATION_BASE_WRITER> {
    using Level = TQuirWriterLevel<Owner, CQuirPlainAdapter, IQuirAnimationBaseWriter, QUIR_ID_ANIMATION_BASE_WRITER>;

public:
    using Level::Level;
    void* SetFrom(const char16_t* value) override { return SetTextMember(this->Node(), &CQuirAnimationBase::From, value); }
    void* SetTo(const char16_t* value) override { return SetTextMember(this->Node(), &CQuirAnimationBase::To, value); }
    void* SetBy(const char16_t* value) override { return SetTextMember(this->Node(), &CQuirAnimationBase::By, value); }
    // Times are stored as given, without comparing Begin, End and Duration; ResolveTiming judges
    // them together when the animation is played. It reads an End, Duration or repeat value within
    // 0.0001 of 0 as unset, so passing 0 takes such a limit away.
    void* SetBegin(const TimeValue& value) override { return SetMember(this->Node(), &CQuirAnimationBase::Begin, value); }
    void* SetEnd(const TimeValue& value) override { return SetMember(this->Node(), &CQuirAnimationBase::End, value); }
    void* SetDuration(const TimeValue& value) override
    {
        return SetMember(this->Node(), &CQuirAnimationBase::Duration, value);
    }
    void* SetRepeatCount(const TimeValue& value) override
    {
        return SetMember(this->Node(), &CQuirAnimationBase::RepeatCount, value);
    }
    void* SetRepeatDuration(const TimeValue& value) override
    {
        return SetMember(this->Node(), &CQuirAnimationBase::RepeatDuration, value);
    }
    // Fill, Additive and Accumulate are stored unchanged, but ResolveTiming honours just the value
    // 1 and treats every other number as 0.
    void* SetFill(int32_t fill) override { return SetMember(this->Node(), &CQuirAnimationBase::Fill, fill); }
    void* SetAdditive(int32_t additive) override
    {
        return SetMember(this->Node(), &CQuirAnimationBase::Additive, additive);
    }
    void* SetAccumulate(int32_t accumulate) override
    {
        return SetMember(this->Node(), &CQuirAnimationBase::Accumulate, accumulate);
    }
};

// Serves the simple, set and colour animations, which differ here only in node class, interface
// and id. Both setters write the same AttributeName field, so the later call wins.
template <typename Owner, typename Interface, int32_t Id>
class TQuirPropertyAnimationAdapter final
    : public TQuirWriterLevel<Owner, TQuirAnimationBaseLevel<Owner>, Interface, Id> {
    using Level = TQuirWriterLevel<Owner, TQuirAnimationBaseLevel<Owner>, Interface, Id>;

public:
    using Level::Level;
    void* SetAttributeName(const char16_t* name) override
    {
        return SetTextMember(this->Node(), &CQuirPropertyAnimation::AttributeName, name);
    }
    int32_t SetAttributeById(int32_t id) override
    {
        // The name depends on the animation kind as well as the id, so an id known for one kind
        // may have no name for another. In that case the stored name stays as it was.
        const char16_t* name = AnimationAttributeName(this->Node().GetKindCode(), id);
        if (!name)
            return ZEM_E_INVALID_ARG;
        SetTextMember(this->Node(), &CQuirPropertyAnimation::AttributeName, name);
        return ZEM_OK;
    }
};

// Motion animations have a path and a rotation in place of an attribute name, so this adapter sits
// directly on the base level.
class CQuirMotionAnimationAdapter final
    : public TQuirWriterLevel<CQuirMotionAnimation, TQuirAnimationBaseLevel<CQuirMotionAnimation>,
                              IQuirMotionAnimationWriter, QUIR_ID_MOTION_ANIMATION_WRITER> {
public:
    using TQuirWriterLevel::TQuirWriterLevel;
    void* SetPath(const char16_t* path) override { return SetTextMember(Node(), &CQuirMotionAnimation::Path, path); }
    void* SetRotateType(int32_t type) override { return SetMember(Node(), &CQuirMotionAnimation::RotateType, type); }
    void* SetRotateAngle(double angle) override
    {
        return SetMember(Node(), &CQuirMotionAnimation::RotateAngle, angle);
    }
};

// As with the actions, each animation class names its adapter here. In the template cases the node
// class, interface and id must be changed together.
CQuirWriterAdapter* CQuirAnimation::GetWriterAdapter() { return AdapterOf<CQuirAnimationAdapter>(); }
CQuirWriterAdapter* CQuirSimpleAnimation::GetWriterAdapter()
{
    return AdapterOf<TQuirPropertyAnimationAdapter<CQuirSimpleAnimation, IQuirSimpleAnimationWriter,
                                                   QUIR_ID_SIMPLE_ANIMATION_WRITER>>();
}
CQuirWriterAdapter* CQuirSetAnimation::GetWriterAdapter()
{
    return AdapterOf<
        TQuirPropertyAnimationAdapter<CQuirSetAnimation, IQuirSetAnimationWriter, QUIR_ID_SET_ANIMATION_WRITER>>();
}
CQuirWriterAdapter* CQuirColorAnimation::GetWriterAdapter()
{
    return AdapterOf<TQuirPropertyAnimationAdapter<CQuirColorAnimation, IQuirColorAnimationWriter,
                                                   QUIR_ID_COLOR_ANIMATION_WRITER>>();
}
CQuirWriterAdapter* CQuirMotionAnimation::GetWriterAdapter() { return AdapterOf<CQuirMotionAnimationAdapter>(); }
