#pragma once
// Actions: an Actions list holds Action elements, each with its event, an
// optional sensitive region and its operations in document order.
#include "model/ModelNode.h"
#include "model/NamedNode.h"
#include "model/QuirRecords.h"
#include "model/QuirViews.h"

class CQuirPath;
class CQuirFileContext;

// The destination of Goto and GotoR.
struct CQuirDest {
    // Each stores its value and clears the other.
    void SetPageNumber(int32_t number)
    {
        PageNum = number;
        PageID = 0;
    }
    void SetPageID(int32_t id)
    {
        PageID = id;
        PageNum = 0;
    }

    int32_t Type = 0;
    CWideString AnchorName;
    int32_t PageID = 0;
    int32_t PageNum = 0;
    double Left = 0.0;
    double Right = 0.0;
    double Top = 0.0;
    double Bottom = 0.0;
    double Zoom = 0.0;
};

// The Region of an action: its areas, each a path filled, not stroked.
struct CQuirRegion {
    QuirList<CQuirPath> Area;
    CQuirRegion();
    ~CQuirRegion();
};

enum QuirActionType : int32_t {
    QUIR_ACTION_GOTO = 1,
    QUIR_ACTION_GOTO_R = 2,
    QUIR_ACTION_LAUNCH = 3,
    QUIR_ACTION_URI = 4,
    QUIR_ACTION_SOUND = 5,
    QUIR_ACTION_MOVIE = 6,
    QUIR_ACTION_SUBMIT = 7,
    QUIR_ACTION_RESET = 8,
    QUIR_ACTION_RUN_SCRIPT = 9,
};

class CQuirResourceHolder;

class CQuirActionItem : public CQuirModelNode, public IQuirActionItem {
    QUIR_MODEL_CLASS("ActionItem")
    QUIR_VIEW_INTERFACE(QUIR_ID_ACTION_ITEM, IQuirActionItem, CQuirModelNode)
    int32_t GetActionType() const override = 0;
    // Finds the resources the operation refers to (sounds, scripts) in the
    // document's resources; operations that refer to none answer 0.
    virtual int32_t ResolveResources(CQuirResourceHolder*) { return 0; }
};

class CQuirResourceObject;
// The resource of a type and ID in the document's resources; null when it
// does not resolve.
CQuirResourceObject* QuirFindResource(CQuirResourceHolder* resources, int32_t type, int32_t id);

// The page of a page number and the number of a page ID in the open
// document of a file context; 0 without one.
int32_t QuirDocumentPageID(CQuirFileContext* context, int32_t pageNumber);
int32_t QuirDocumentPageNumber(CQuirFileContext* context, int32_t pageID);

// The destination getters of Goto and GotoR over a class's Dest.
template <typename Interface>
class TQuirDestinationView : public CQuirActionItem, public Interface {
public:
    int32_t GetType() const override { return Dest.Type; }
    int32_t GetPageID() const override
    {
        if (Dest.PageID > 0)
            return Dest.PageID;
        return Dest.PageNum != 0 ? QuirDocumentPageID(GetFileContext(), Dest.PageNum) : 0;
    }
    int32_t GetPageNum() const override
    {
        if (Dest.PageNum != 0)
            return Dest.PageNum;
        return Dest.PageID > 0 ? QuirDocumentPageNumber(GetFileContext(), Dest.PageID) : 0;
    }
    const char16_t* GetAnchorName() const override { return TextOrNull(Dest.AnchorName); }
    double GetLeft() const override { return Dest.Left; }
    double GetRight() const override { return Dest.Right; }
    double GetTop() const override { return Dest.Top; }
    double GetBottom() const override { return Dest.Bottom; }
    double GetZoom() const override { return Dest.Zoom; }
    CQuirDest Dest;
};

class CQuirGotoAction final : public TQuirDestinationView<IQuirGotoAction> {
    QUIR_MODEL_CLASS("GotoAction")
    QUIR_VIEW_INTERFACE(QUIR_ID_GOTO_ACTION, IQuirGotoAction, CQuirActionItem)
    CQuirWriterAdapter* GetWriterAdapter() override;
    int32_t GetActionType() const override { return QUIR_ACTION_GOTO; }
};

class CQuirGotoRAction final : public TQuirDestinationView<IQuirGotoRAction> {
    QUIR_MODEL_CLASS("GotoRAction")
    QUIR_VIEW_INTERFACE(QUIR_ID_GOTO_R_ACTION, IQuirGotoRAction, CQuirActionItem)
    CQuirWriterAdapter* GetWriterAdapter() override;
    int32_t GetActionType() const override { return QUIR_ACTION_GOTO_R; }
    // No page identifier names a page of another file.
    int32_t GetPageID() const override { return 0; }
    uint8_t GetNewWindow() const override { return NewWindow; }
    const char16_t* GetFile() const override { return TextOrNull(File); }
    uint8_t NewWindow = 1;
    CWideString File;
};

class CQuirLaunchAction final : public CQuirActionItem, public IQuirLaunchAction {
    QUIR_MODEL_CLASS("LaunchAction")
    QUIR_VIEW_INTERFACE(QUIR_ID_LAUNCH_ACTION, IQuirLaunchAction, CQuirActionItem)
    CQuirWriterAdapter* GetWriterAdapter() override;
    int32_t GetOSType() const override { return OSType; }
    const char16_t* GetFile() const override { return TextOrNull(File.Name()); }
    const char16_t* GetParameters() const override { return TextOrNull(Parameters); }
    int32_t GetActionType() const override { return QUIR_ACTION_LAUNCH; }
    CQuirLaunchAction() { File.CQuirNode::Attach(this); }
    // Attaches the embedded file node to the action too.
    int32_t Attach(CQuirNode* parent) override;
    int32_t OSType = 0;
    CQuirNamedNode File;
    CWideString Parameters;
};

class CQuirURIAction final : public CQuirActionItem, public IQuirURIAction {
    QUIR_MODEL_CLASS("URIAction")
    QUIR_VIEW_INTERFACE(QUIR_ID_U_R_I_ACTION, IQuirURIAction, CQuirActionItem)
    CQuirWriterAdapter* GetWriterAdapter() override;
    const char16_t* GetURI() const override { return TextOrNull(URI); }
    const char16_t* GetBase() const override { return TextOrNull(Base); }
    int32_t GetActionType() const override { return QUIR_ACTION_URI; }
    CWideString URI;
    CWideString Base;
};

class CQuirAudio;
class CQuirScript;

class CQuirSoundAction final : public CQuirActionItem, public IQuirSoundAction {
    QUIR_MODEL_CLASS("SoundAction")
    QUIR_VIEW_INTERFACE(QUIR_ID_SOUND_ACTION, IQuirSoundAction, CQuirActionItem)
    CQuirWriterAdapter* GetWriterAdapter() override;
    int32_t GetVolume() const override { return Volume; }
    uint8_t GetSynchronous() const override { return Synchronous; }
    uint8_t GetRepeat() const override { return Repeat; }
    IQuirAudio* GetSound() override;
    // 5 without resources; the Audio of Sound, 0 when one is resolved afterwards, else 1.
    int32_t ResolveResources(CQuirResourceHolder* resources) override;
    int32_t GetActionType() const override { return QUIR_ACTION_SOUND; }
    int32_t Volume = 100;
    uint8_t Synchronous = 0;
    uint8_t Repeat = 0;
    int32_t Sound = 0;
    CQuirAudio* ResolvedSound = nullptr;  // not owned
};

class CQuirMovieAction final : public CQuirActionItem, public IQuirMovieAction {
    QUIR_MODEL_CLASS("MovieAction")
    QUIR_VIEW_INTERFACE(QUIR_ID_MOVIE_ACTION, IQuirMovieAction, CQuirActionItem)
    CQuirWriterAdapter* GetWriterAdapter() override;
    int32_t GetMovie() const override { return Movie; }
    int32_t GetOperator() const override { return Operator; }
    // Nothing is resolved: 5 without resources, else 0.
    int32_t ResolveResources(CQuirResourceHolder* resources) override { return resources ? 0 : 5; }
    int32_t GetActionType() const override { return QUIR_ACTION_MOVIE; }
    int32_t Movie = 0;
    int32_t Operator = 0;
};

class CQuirSubmitAction final : public CQuirActionItem, public IQuirSubmitAction {
    QUIR_MODEL_CLASS("SubmitAction")
    QUIR_VIEW_INTERFACE(QUIR_ID_SUBMIT_ACTION, IQuirSubmitAction, CQuirActionItem)
    CQuirWriterAdapter* GetWriterAdapter() override;
    int32_t GetActionType() const override { return QUIR_ACTION_SUBMIT; }
    int32_t Type = 1;
    CWideString URI;
    std::vector<CWideString> Fields;
};

class CQuirResetAction final : public CQuirActionItem, public IQuirResetAction {
    QUIR_MODEL_CLASS("ResetAction")
    QUIR_VIEW_INTERFACE(QUIR_ID_RESET_ACTION, IQuirResetAction, CQuirActionItem)
    CQuirWriterAdapter* GetWriterAdapter() override;
    int32_t GetActionType() const override { return QUIR_ACTION_RESET; }
    std::vector<CWideString> Fields;
};

class CQuirRunScriptAction final : public CQuirActionItem, public IQuirRunScriptAction {
    QUIR_MODEL_CLASS("RunScriptAction")
    QUIR_VIEW_INTERFACE(QUIR_ID_RUN_SCRIPT_ACTION, IQuirRunScriptAction, CQuirActionItem)
    CQuirWriterAdapter* GetWriterAdapter() override;
    uint8_t GetRefresh() const override { return Refresh; }
    IQuirScript* GetScript() override;
    // As for Sound, with the Script resource.
    int32_t ResolveResources(CQuirResourceHolder* resources) override;
    int32_t GetActionType() const override { return QUIR_ACTION_RUN_SCRIPT; }
    uint8_t Refresh = 0;
    int32_t Script = 0;
    CQuirScript* ResolvedScript = nullptr;  // not owned
};

class CQuirAction final : public CQuirModelNode, public IQuirAction {
    QUIR_MODEL_CLASS("Action")
    QUIR_VIEW_INTERFACE(QUIR_ID_ACTION, IQuirAction, CQuirModelNode)
    CQuirWriterAdapter* GetWriterAdapter() override;
    int32_t GetEvent() const override { return Event; }
    int32_t GetOperationCount() const override { return static_cast<int32_t>(Operations.size()); }
    IQuirActionItem* GetOperation(int32_t index) override
    {
        return index >= 0 && index < GetOperationCount() ? Operations[static_cast<size_t>(index)].get() : nullptr;
    }
    ~CQuirAction() override;
    // 1090 without any operation, 1091 when a region holds no area; the
    // region's areas are set to be filled, not stroked.
    int32_t CheckComplete() override;
    int32_t Event = 0;
    std::unique_ptr<CQuirRegion> Region;
    QuirList<CQuirActionItem> Operations;
    uint8_t OwnsOperations = 1;
};

class CQuirActions final : public CQuirModelNode, public IQuirActions {
    QUIR_MODEL_CLASS("Actions")
    QUIR_VIEW_INTERFACE(QUIR_ID_ACTIONS, IQuirActions, CQuirModelNode)
    CQuirWriterAdapter* GetWriterAdapter() override;
    int32_t GetHighlightMode() const override { return HighlightMode; }
    int32_t GetActionCount() const override { return static_cast<int32_t>(Action.size()); }
    IQuirAction* GetAction(int32_t index) override
    {
        return index >= 0 && index < GetActionCount() ? Action[static_cast<size_t>(index)].get() : nullptr;
    }
    // The resolution of every operation, in order; the first failure ends it.
    int32_t ResolveActions(CQuirResourceHolder* resources);
    // True when there is no action, or a region of an action holds the point
    // (in the owner's coordinates; an action without region holds every
    // point). Tested on a scratch raster device (parts/PageActionHits.cpp).
    bool HitTestRegions(const CGeoPoint& point);
    int32_t HighlightMode = 0;
    QuirList<CQuirAction> Action;
};
