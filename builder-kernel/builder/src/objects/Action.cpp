// The action family's objects: lists, actions and the nine kinds.
#include <new>

#include "document/Page.h"
#include "kernel/KernelObject.h"
#include "objects/ActionObjects.h"
#include "objects/Attachments.h"
#include "objects/PathObject.h"
#include "qob/objects/Script.h"

namespace {

// Null and an empty text end up alike: both leave the target empty, which the writer takes as "not
// given".
void CopyText(CWideString& target, const char16_t* text)
{
    if (text == nullptr)
        target.Empty();
    else
        target = text;
}

// Null and empty names are dropped here, so a field list filled through AddField holds no empty
// entry. When memory runs out the list keeps the fields it had; the setter has no result to report
// it with.
void AppendField(std::vector<CWideString>& fields, const char16_t* field)
{
    if (field == nullptr || field[0] == u'\0')
        return;
    try {
        fields.emplace_back(field);
    } catch (const std::bad_alloc&) {
    }
}

// Marks the coordinate as set besides storing it, so that the writer can tell a given 0.0 from one
// never given. Bits add up: left (1) and then top (4) leave setBits at 5. The slot and the bit
// must name the same side, because the writer picks the value by the bit.
void SetCoordinate(ActionDestination& dest, double& slot, double value, int32_t bit)
{
    slot = value;
    dest.setBits |= bit;
}

}  // namespace

void CQOBActionGoto::SetPageID(IQOBPage* page)
{
    // The cast is unchecked, so the page must be a CQOBPage. Only its ID is kept, as it is at this
    // call; null gives 0, which makes WriteGoto use the page number instead.
    m_pageId = page != nullptr ? static_cast<CQOBPage*>(page)->GetID() : 0;
}

void CQOBActionGoto::SetDestLeft(double left)
{
    SetCoordinate(m_dest, m_dest.left, left, ActionDestination::kLeft);
}

void CQOBActionGoto::SetDestRight(double right)
{
    SetCoordinate(m_dest, m_dest.right, right, ActionDestination::kRight);
}

void CQOBActionGoto::SetDestTop(double top)
{
    SetCoordinate(m_dest, m_dest.top, top, ActionDestination::kTop);
}

void CQOBActionGoto::SetDestBottom(double bottom)
{
    SetCoordinate(m_dest, m_dest.bottom, bottom, ActionDestination::kBottom);
}

void CQOBActionGoto::SetAnchorName(const char16_t* name)
{
    CopyText(m_dest.anchorName, name);
}

void CQOBActionGotoR::SetFile(const char16_t* file)
{
    CopyText(m_file, file);
}

void CQOBActionGotoR::SetDestLeft(double left)
{
    SetCoordinate(m_dest, m_dest.left, left, ActionDestination::kLeft);
}

void CQOBActionGotoR::SetDestRight(double right)
{
    SetCoordinate(m_dest, m_dest.right, right, ActionDestination::kRight);
}

void CQOBActionGotoR::SetDestTop(double top)
{
    SetCoordinate(m_dest, m_dest.top, top, ActionDestination::kTop);
}

void CQOBActionGotoR::SetDestBottom(double bottom)
{
    SetCoordinate(m_dest, m_dest.bottom, bottom, ActionDestination::kBottom);
}

void CQOBActionGotoR::SetAnchorName(const char16_t* name)
{
    CopyText(m_dest.anchorName, name);
}

void CQOBActionLaunch::SetFile(const char16_t* file)
{
    CopyText(m_file, file);
}

void CQOBActionLaunch::SetParameters(const char16_t* parameters)
{
    CopyText(m_parameters, parameters);
}

void CQOBActionURI::SetURI(const char16_t* uri)
{
    CopyText(m_uri, uri);
}

void CQOBActionURI::SetBase(const char16_t* base)
{
    CopyText(m_base, base);
}

void CQOBActionSound::SetSound(IQOBObject* audio)
{
    m_soundId = ObjectIdOf(audio);
}

void CQOBActionMovie::SetMovie(IQOBObject* video)
{
    m_movieId = ObjectIdOf(video);
}

void CQOBActionSubmit::SetURI(const char16_t* uri)
{
    CopyText(m_uri, uri);
}

void CQOBActionSubmit::AddField(const char16_t* field)
{
    AppendField(m_fields, field);
}

void CQOBActionReset::AddField(const char16_t* field)
{
    AppendField(m_fields, field);
}

void CQOBActionRunScript::SetScript(IQOBScript* script)
{
    // 0 stands for no script, and WriteRunScript refuses it with its own code.
    m_scriptId = script != nullptr ? script->GetID() : 0;
}

CQOBAction::~CQOBAction() = default;

IQOBAreaPath* CQOBAction::AddArea()
{
    std::unique_ptr<IQOBAreaPath> area(CreateAreaPath());
    if (!area)
        return nullptr;
    try {
        // If the vector cannot grow, push_back throws before taking the area, so the local pointer
        // still owns it and frees it on return.
        m_areas.push_back(std::move(area));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return m_areas.back().get();
}

// Shared body of the nine Add...Action methods. The new kind goes to the end of m_kinds, and that
// order is the order in which WriteAction writes the kinds. The caller gets a borrowed pointer and
// must not delete it.
template <class T>
T* CQOBAction::AddKind()
{
    std::unique_ptr<T> kind(new (std::nothrow) T);
    if (!kind)
        return nullptr;
    // Taken before the move, which leaves the local pointer empty; m_kinds.back() would give only
    // the base type.
    T* made = kind.get();
    try {
        m_kinds.push_back(std::move(kind));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return made;
}

IQOBActionGoto* CQOBAction::AddGotoAction()
{
    return AddKind<CQOBActionGoto>();
}

IQOBActionGotoR* CQOBAction::AddGotoRAction()
{
    return AddKind<CQOBActionGotoR>();
}

IQOBActionLaunch* CQOBAction::AddLaunchAction()
{
    return AddKind<CQOBActionLaunch>();
}

IQOBActionURI* CQOBAction::AddURIAction()
{
    return AddKind<CQOBActionURI>();
}

IQOBActionSound* CQOBAction::AddSoundAction()
{
    return AddKind<CQOBActionSound>();
}

IQOBActionMovie* CQOBAction::AddMovieAction()
{
    return AddKind<CQOBActionMovie>();
}

IQOBActionSubmit* CQOBAction::AddSubmitAction()
{
    return AddKind<CQOBActionSubmit>();
}

IQOBActionReset* CQOBAction::AddResetAction()
{
    return AddKind<CQOBActionReset>();
}

IQOBActionRunScript* CQOBAction::AddRunScriptAction()
{
    return AddKind<CQOBActionRunScript>();
}

IQOBAction* CQOBActionList::AddAction()
{
    // The action starts with event 0, which the save refuses, so the caller has to set an event on
    // it.
    std::unique_ptr<CQOBAction> action(new (std::nothrow) CQOBAction);
    if (!action)
        return nullptr;
    try {
        m_actions.push_back(std::move(action));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return m_actions.back().get();
}

IQOBActionList* CreateActionList(QOBDocumentKey key)
{
    return new (std::nothrow) CQOBActionList;
}

// Ends the life of the actions, kinds and areas got through this list as well, so pointers to them
// must not be used afterwards. Null does nothing.
void DestroyActionList(IQOBActionList* actions)
{
    delete actions;
}
