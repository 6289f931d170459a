#pragma once
// Link targets of a document: destinations (a page and a view of it) and
// actions (GoTo, GoToR, Launch, URI, Named and any other kind by its name).
// PdfParseDestination and PdfParseAction make new objects that the caller
// owns and deletes through the virtual destructor of CPdfLinkTarget. The
// objects hold plain data only: nothing here opens a file, starts a program
// or fetches a URI.
#include <cstdint>
#include <memory>
#include <string>

#include "hul/PdfValue.h"

class CDLDoc;

enum PdfLinkTargetKind : int32_t {
    PDFTARGET_DESTINATION = 0,
    PDFTARGET_GOTO = 1,
    PDFTARGET_GOTOR = 2,
    PDFTARGET_LAUNCH = 3,
    PDFTARGET_URI = 4,
    PDFTARGET_NAMED = 5,
    PDFTARGET_JAVASCRIPT = 6,
    PDFTARGET_OTHER = 7,  // an action of another kind; its S name is kept
};

// How a destination shows its page; the values each uses are listed.
enum PdfDestinationFit : int32_t {
    PDFDEST_XYZ = 0,    // left, top, zoom
    PDFDEST_FIT = 1,    // none
    PDFDEST_FITH = 2,   // top
    PDFDEST_FITV = 3,   // left
    PDFDEST_FITR = 4,   // left, bottom, right, top
    PDFDEST_FITB = 5,   // none
    PDFDEST_FITBH = 6,  // top
    PDFDEST_FITBV = 7,  // left
};

class CPdfLinkTarget {
public:
    virtual ~CPdfLinkTarget() = default;
    virtual int32_t GetKind() const = 0;
};

class CPdfDestination final : public CPdfLinkTarget {
public:
    // remote: the destination of another document (GoToR): names are kept,
    // not looked up, and a page is a number.
    explicit CPdfDestination(CDLDoc* doc, bool remote = false) : m_doc(doc), m_remote(remote) {}
    int32_t GetKind() const override { return PDFTARGET_DESTINATION; }
    // Fills the destination from an explicit array [page /Fit ...], a name or
    // a string (a named destination, looked up through the catalog's Dests
    // and the Dests name tree), or a dictionary with D. False when the value
    // gives no page (the fields then keep what was found).
    bool Parse(const CHULObjectHandle& value);

    // The page: 0-based index of a page of this document (-1 unknown); for a
    // remote destination the page number the array gives.
    int32_t pageIndex = -1;
    int32_t fit = PDFDEST_XYZ;
    double values[4] = {0, 0, 0, 0};
    // Bit i set: values[i] was given (a null keeps the viewer's value).
    uint32_t given = 0;
    // The name a named destination was given by (its bytes); empty otherwise.
    std::string name;

private:
    bool ParseExplicit(const CHULObjectHandle& array);

    CDLDoc* m_doc;
    bool m_remote;
};

class CPdfAction : public CPdfLinkTarget {
public:
    CPdfAction(int32_t kind, std::string typeName) : type(std::move(typeName)), m_kind(kind) {}
    int32_t GetKind() const override { return m_kind; }

    std::string type;  // the S name

private:
    int32_t m_kind;
};

class CPdfGoToAction final : public CPdfAction {
public:
    explicit CPdfGoToAction(CDLDoc* doc) : CPdfAction(PDFTARGET_GOTO, "GoTo"), destination(doc) {}
    CPdfDestination destination;
};

// The file an action names, as text: UF, else F (a string or a dictionary's),
// else the platform entries (Unix, Mac, DOS) of a dictionary.
std::u16string PdfFileReferenceText(const CHULObjectHandle& file);

class CPdfGoToRAction final : public CPdfAction {
public:
    explicit CPdfGoToRAction(CDLDoc* doc) : CPdfAction(PDFTARGET_GOTOR, "GoToR"), destination(doc, true) {}
    std::u16string file;
    CPdfDestination destination;
    int32_t newWindow = -1;  // -1 not given, else 0 or 1
};

class CPdfLaunchAction final : public CPdfAction {
public:
    CPdfLaunchAction() : CPdfAction(PDFTARGET_LAUNCH, "Launch") {}
    std::u16string file;
    std::u16string parameters;  // Win P, when given
    int32_t newWindow = -1;
};

class CPdfURIAction final : public CPdfAction {
public:
    CPdfURIAction() : CPdfAction(PDFTARGET_URI, "URI") {}
    std::string uri;   // the bytes as given
    std::string base;  // the base path handed to PdfParseAction
    bool isMap = false;
};

class CPdfNamedAction final : public CPdfAction {
public:
    CPdfNamedAction() : CPdfAction(PDFTARGET_NAMED, "Named") {}
    std::string name;  // NextPage, PrevPage, FirstPage, LastPage or another
};

// A new destination bound to the document and filled from the value; the
// caller owns it. Null when the value gives no destination.
CPdfDestination* PdfParseDestination(const CHULObjectHandle& value, CDLDoc* doc);
// A new action chosen by the dictionary's S; the caller owns it. Null when
// the value is not a dictionary with an S name.
CPdfAction* PdfParseAction(const CHULObjectHandle& dict, CDLDoc* doc, const char* basePath);

// The destination of a link target (itself, or a GoTo action's), or null.
// Inline: hosts of the shared library's exports use it too.
inline const CPdfDestination* PdfTargetDestination(const CPdfLinkTarget* target)
{
    if (target == nullptr)
        return nullptr;
    if (target->GetKind() == PDFTARGET_DESTINATION)
        return static_cast<const CPdfDestination*>(target);
    if (target->GetKind() == PDFTARGET_GOTO)
        return &static_cast<const CPdfGoToAction*>(target)->destination;
    return nullptr;
}

// The value of a key in a name tree (Names pairs, Kids with Limits), or the
// null value. The walk stops on loops and below kMaxNameTreeDepth levels.
constexpr int32_t kMaxNameTreeDepth = 64;
CHULObjectHandle PdfLookupNameTree(const CHULObjectHandle& root, const std::string& key);
