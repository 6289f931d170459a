#pragma once
// Actions: an Actions list holds Action elements, each with its event, an
// optional sensitive region and its operations in document order.
#include "model/ModelNode.h"
#include "model/NamedNode.h"
#include "model/QuirRecords.h"

class CQuirPath;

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

class CQuirActionItem : public CQuirModelNode {
    QUIR_MODEL_CLASS("ActionItem")
    virtual int32_t GetActionType() const = 0;
    // Finds the resources the operation refers to (sounds, scripts) in the
    // document's resources; pending until the document parts provide them.
    virtual int32_t ResolveResources(CQuirResourceHolder* resources);
};

class CQuirGotoAction final : public CQuirActionItem {
    QUIR_MODEL_CLASS("GotoAction")
    int32_t GetActionType() const override { return QUIR_ACTION_GOTO; }
    CQuirDest Dest;
};

class CQuirGotoRAction final : public CQuirActionItem {
    QUIR_MODEL_CLASS("GotoRAction")
    int32_t GetActionType() const override { return QUIR_ACTION_GOTO_R; }
    CQuirDest Dest;
    uint8_t NewWindow = 1;
    CWideString File;
};

class CQuirLaunchAction final : public CQuirActionItem {
    QUIR_MODEL_CLASS("LaunchAction")
    int32_t GetActionType() const override { return QUIR_ACTION_LAUNCH; }
    CQuirLaunchAction() { File.CQuirNode::Attach(this); }
    // Attaches the embedded file node to the action too.
    int32_t Attach(CQuirNode* parent) override;
    int32_t OSType = 0;
    CQuirNamedNode File;
    CWideString Parameters;
};

class CQuirURIAction final : public CQuirActionItem {
    QUIR_MODEL_CLASS("URIAction")
    int32_t GetActionType() const override { return QUIR_ACTION_URI; }
    CWideString URI;
    CWideString Base;
};

class CQuirAudio;
class CQuirScript;

class CQuirSoundAction final : public CQuirActionItem {
    QUIR_MODEL_CLASS("SoundAction")
    int32_t GetActionType() const override { return QUIR_ACTION_SOUND; }
    int32_t Volume = 100;
    uint8_t Synchronous = 0;
    uint8_t Repeat = 0;
    int32_t Sound = 0;
    CQuirAudio* ResolvedSound = nullptr;  // not owned
};

class CQuirMovieAction final : public CQuirActionItem {
    QUIR_MODEL_CLASS("MovieAction")
    int32_t GetActionType() const override { return QUIR_ACTION_MOVIE; }
    int32_t Movie = 0;
    int32_t Operator = 0;
};

class CQuirSubmitAction final : public CQuirActionItem {
    QUIR_MODEL_CLASS("SubmitAction")
    int32_t GetActionType() const override { return QUIR_ACTION_SUBMIT; }
    int32_t Type = 1;
    CWideString URI;
    std::vector<CWideString> Fields;
};

class CQuirResetAction final : public CQuirActionItem {
    QUIR_MODEL_CLASS("ResetAction")
    int32_t GetActionType() const override { return QUIR_ACTION_RESET; }
    std::vector<CWideString> Fields;
};

class CQuirRunScriptAction final : public CQuirActionItem {
    QUIR_MODEL_CLASS("RunScriptAction")
    int32_t GetActionType() const override { return QUIR_ACTION_RUN_SCRIPT; }
    uint8_t Refresh = 0;
    int32_t Script = 0;
    CQuirScript* ResolvedScript = nullptr;  // not owned
};

class CQuirAction final : public CQuirModelNode {
    QUIR_MODEL_CLASS("Action")
    ~CQuirAction() override;
    // 1090 without any operation, 1091 when a region holds no area; the
    // region's areas are set to be filled, not stroked.
    int32_t CheckComplete() override;
    int32_t Event = 0;
    std::unique_ptr<CQuirRegion> Region;
    QuirList<CQuirActionItem> Operations;
    uint8_t OwnsOperations = 1;
};

class CQuirActions final : public CQuirModelNode {
    QUIR_MODEL_CLASS("Actions")
    // The resolution of every operation, in order; the first failure ends it.
    int32_t ResolveActions(CQuirResourceHolder* resources);
    // True when a region of an action holds the point (drawn on a scratch
    // raster device; pending until the render devices provide one).
    bool HitTestRegions(const CGeoPoint& point);
    int32_t HighlightMode = 0;
    QuirList<CQuirAction> Action;
};
