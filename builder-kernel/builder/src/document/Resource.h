#pragma once
// CQOBResource: the resource container. It keeps the objects added to it in
// fifteen groups by kind, in the order of their first addition, and counts
// one reference on each object's identity while it holds it. It never owns
// or destroys its objects.
#include <array>
#include <vector>

#include "document/ObjectSet.h"
#include "qob/QOBResource.h"
#include "qob/QOBTypes.h"

class CQOBResource final : public IQOBResource
{
public:
    // Group lists, in the order the container keeps them.
    enum Group : int32_t {
        Functions, ColorSpaces, DrawParams, FontPackages, Fonts, Paths, PlainUnits, Texts, Images,
        CompositeUnits, Shadings, Media, Patterns, Tables, Scripts, GroupCount
    };

    explicit CQOBResource(QOBDocumentKey key) : m_documentKey(key) {}
    ~CQOBResource() override;
    CQOBResource(const CQOBResource&) = delete;
    CQOBResource& operator=(const CQOBResource&) = delete;

    uint8_t AddObject(IQOBObject* object) override;
    uint8_t RemoveObject(IQOBObject* object) override;
    int32_t IsEmpty() override;
    int64_t GetSwappableSize() override;
    uint8_t SwapOut() override;
    uint8_t SwapIn() override;
    int32_t Write(IXmlWriter* writer, int32_t subset, int32_t version) override;
    // Write without the package writer (its folder is left as it is), for a
    // container that WritesAlone, on any thread.
    int32_t WriteAlone(IXmlWriter* writer, int32_t subset, int32_t version);
    // True when every object it holds WritesAlone (IQOBKernelObject).
    bool WritesAlone() const;

    // The group of a kind; GroupCount for kinds the container does not take.
    static Group GroupOfKind(int32_t kind);
    const std::vector<IQOBObject*>& GetGroup(Group group) const { return m_groups[group]; }
    QOBDocumentKey GetDocumentKey() const { return m_documentKey; }
    // Lets go of every object (their references drop) and returns them,
    // with the objects made for its writes.
    std::vector<IQOBObject*> ReleaseAll();
    // Objects the factory made while this container was written (the image
    // file cluster and its colour spaces); they go with the container's
    // objects when a flushed page hands them back.
    void KeepMadeForWrite(IQOBObject* object) { m_madeForWrite.push_back(object); }

private:
    // packageFolder: the objects' items go below "Res" in the package
    // writer's current folder.
    int32_t WriteGroups(IXmlWriter* writer, int32_t subset, int32_t version, bool packageFolder);

    QOBDocumentKey m_documentKey;
    std::array<std::vector<IQOBObject*>, GroupCount> m_groups;
    CObjectSet m_held;  // the objects of the groups
    std::vector<IQOBObject*> m_madeForWrite;
};
