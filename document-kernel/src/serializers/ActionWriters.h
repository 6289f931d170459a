#pragma once
// The Actions element of documents, pages, outline entries and graphic
// units: its Action entries with their event, region and operations, the
// gates that leave out what a target subset or version cannot hold, and the
// edits that keep Goto destinations right when pages move or documents are
// joined. Writers write inside the element their caller opened and stop at
// the first failure: 5 null writer, 1 writer failure or bad value, 1092 a
// GotoR or Launch without file, 1093 a URI without address, 1094 a RunScript
// without script, 8 no memory. The units that Sound, Movie and RunScript name
// are written in the form `context` gives their IDs (FinalObjectId: moved by
// a copy's offset, temporary IDs made final), as the units write their own.
#include <cstdint>

class CQuirAction;
class CQuirActionItem;
class CQuirActions;
class CQuirFileContext;
class IXmlWriter;

// Whether an operation of `kind` (QuirActionType) is written for the target.
bool IsActionKindWritable(int32_t kind, int32_t subset, int32_t version);
// The event code written for `event` (1..16) in `subset`; null outside 1..16.
const char16_t* ActionEventCode(int32_t event, int32_t subset);

// True when some entry holds an operation the target admits; owners write
// Actions only then.
bool HasWritableActions(const CQuirActions* actions, int32_t subset, int32_t version);
// The content of Actions: HighlightMode, then each entry with an admitted
// operation (1 for an empty list).
int32_t WriteActions(const CQuirActions& actions, IXmlWriter* writer, int32_t subset, int32_t version,
                     const CQuirFileContext* context = nullptr);
// The whole Actions element, or nothing (0) when no operation is admitted.
int32_t WriteActionsElement(const CQuirActions* actions, IXmlWriter* writer, int32_t subset, int32_t version,
                            const CQuirFileContext* context = nullptr);
// The body of one Action element (1 when no operation is written).
int32_t WriteActionEntry(const CQuirAction& entry, IXmlWriter* writer, int32_t subset, int32_t version,
                         const CQuirFileContext* context = nullptr);
// The body of one operation's element (named by ActionKindElement).
int32_t WriteActionKind(const CQuirActionItem& item, IXmlWriter* writer, int32_t subset, int32_t version,
                        const CQuirFileContext* context = nullptr);
const char16_t* ActionKindElement(int32_t kind);

// Appends a copy of every entry of `source`; the source's areas and
// operations move over (the source keeps empty entries). 5 null source.
int32_t CopyActionsFrom(CQuirActions& actions, CQuirActions* source);
// Removes every Goto whose page number is 0 or in [first, end) (unsigned).
void RemoveGotosInto(CQuirActions& actions, int32_t first, int32_t end);
// For every Goto whose page number is `first` or later (unsigned): a stored
// page number is raised by `delta` and the view's coordinates scaled.
// 5 when a page number would leave the 32-bit range (nothing is changed).
int32_t ShiftGotoDestinations(CQuirActions& actions, int32_t first, int32_t delta, double scale);
// Whether RemoveGotosInto(first, end) would remove a Goto.
bool GotosInto(CQuirActions& actions, int32_t first, int32_t end);
// Whether ShiftGotoDestinations(first, ...) would touch a Goto.
bool GotosFrom(CQuirActions& actions, int32_t first);
// Whether ShiftGotoDestinations(first, delta, ...) keeps every page number
// in range (it answers 5 otherwise).
bool GotoShiftFits(CQuirActions& actions, int32_t first, int32_t delta);
