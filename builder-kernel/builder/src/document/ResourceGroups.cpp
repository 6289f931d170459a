/*
 * Turns a container's per-kind lists into the ordered, named groups that are to be written.
 * CollectResourceGroups copies the image and colour space lists, lets the cluster step add objects
 * made for this write to the copies, and passes each list through AddGroup, which drops objects
 * without content. Composite units, patterns and tables come last, because they can refer to one
 * another: OrderByReferences gives each a level by walking its dependencies and emits the deepest
 * level first.
 */
#include "document/ResourceGroups.h"

#include <map>
#include <new>
#include <set>

#include "document/Resource.h"
#include "kernel/FamilyHooks.h"
#include "kernel/KernelObject.h"
#include "kernel/Registry.h"
#include "qob/QOBDoc.h"
#include "qob/QOBResource.h"

namespace {

using ObjectList = std::vector<IQOBObject*>;

// Objects without content (a text without codes, a cluster without
// images) are left out; a group left empty is not written.
void AddGroup(std::vector<ResourceGroup>& groups, const ObjectList& objects)
{
    ObjectList kept;
    for (IQOBObject* object : objects) {
        IQOBKernelObject* kernel = KernelObjectOf(object);
        if (kernel == nullptr || kernel->HasContent())
            kept.push_back(object);
    }
    if (kept.empty())
        return;
    ResourceGroup group;
    CWideString element;
    // The first kept object names the whole group, so a list passed here should hold objects that
    // share one group name.
    if (IQOBKernelObject* kernel = KernelObjectOf(kept.front()))
        kernel->GetElementNames(group.name, element);
    group.objects = std::move(kept);
    groups.push_back(std::move(group));
}

// Gathers the images that go into an image file cluster: one cluster and
// one colour space per bit depth are made for this write; the cluster leads
// the images and the colour spaces lead the colour spaces.
void AddImageClusterAndSpaces(CQOBResource& container, ObjectList& images, ObjectList& colorSpaces)
{
    if (images.empty())
        return;
    // The document is looked up for the first bitmap a cluster takes: a
    // container of picture files alone is written without the registry.
    IQOBObjectFactory* factory = nullptr;
    IQOBObject* cluster = nullptr;
    std::map<int32_t, IQOBObject*> spaces;
    ObjectList madeSpaces;
    for (IQOBObject* image : ObjectList(images)) {
        IQOBKernelObject* kernel = KernelObjectOf(image);
        int32_t depth = kernel != nullptr ? kernel->GetClusterBitDepth() : -1;
        // A negative depth marks an image that stays out of the cluster. Past this test kernel is
        // known to be non-null.
        if (depth < 0)
            continue;
        if (factory == nullptr) {
            IQOBDoc* document = LookupDocument(container.GetDocumentKey());
            // Returning here or when no cluster can be made leaves both lists as they were, as no
            // image has been attached yet.
            if (document == nullptr)
                return;
            factory = document->GetObjectFactory();
        }
        if (cluster == nullptr) {
            cluster = factory != nullptr ? factory->CreateObject(QOB_KIND_IMAGE_PACKAGE) : nullptr;
            if (cluster == nullptr)
                return;
            container.KeepMadeForWrite(cluster);
        }
        // Images of equal depth share one space: depths 1, 24, 1 make two spaces, in the order 1,
        // 24. Any other depth, such as 4, joins the cluster with space id 0.
        int32_t spaceId = 0;
        if (depth == 1 || depth == 8 || depth == 24) {
            IQOBObject*& space = spaces[depth];
            if (space == nullptr) {
                space = factory->CreateObject(QOB_KIND_COLOR_SPACE);
                // Registered before it is configured, so a space whose configuration fails is
                // still handed back with the container's objects.
                if (space != nullptr)
                    container.KeepMadeForWrite(space);
                if (space != nullptr && ConfigureClusterColorSpace(space, depth == 24 ? 2 : 1, depth))
                    madeSpaces.push_back(space);
            }
            spaceId = ObjectIdOf(space);
        }
        kernel->AttachToImageCluster(cluster, spaceId);
    }
    if (cluster != nullptr)
        images.insert(images.begin(), cluster);
    colorSpaces.insert(colorSpaces.begin(), madeSpaces.begin(), madeSpaces.end());
}

// Depth-first walk that sets each object's level to the length of the longest reference chain
// leading to it. byId and level must be filled for all three kinds before the first Visit.
struct ReferenceWalk {
    std::map<int32_t, IQOBObject*> byId;
    std::map<IQOBObject*, int32_t> level;
    std::set<IQOBObject*> onPath;

    bool Visit(IQOBObject* object, int32_t depth)
    {
        int32_t& current = level[object];
        if (depth > current)
            current = depth;
        onPath.insert(object);
        std::vector<int32_t> ids;
        if (IQOBKernelObject* kernel = KernelObjectOf(object))
            kernel->GetDependencies(ids);
        for (int32_t id : ids) {
            auto found = byId.find(id);
            // Ids outside the three kinds, such as those of fonts, have no bearing on this order.
            if (found == byId.end())
                continue;
            IQOBObject* target = found->second;
            // A target still on the current path closes a cycle; an object that refers to itself
            // is caught the same way. This comes before the level test, which could otherwise skip
            // the target unseen.
            if (onPath.count(target) != 0)
                return false;
            // Already at least this deep, so walking it again would change nothing. A target
            // reached by a longer chain is walked again, to push its own targets deeper too.
            if (level[target] >= depth + 1)
                continue;
            if (!Visit(target, depth + 1))
                return false;
        }
        onPath.erase(object);
        return true;
    }
};

}  // namespace

bool OrderByReferences(const ObjectList& composites, const ObjectList& patterns, const ObjectList& tables,
                       std::vector<ObjectList>& groups)
{
    ReferenceWalk walk;
    const ObjectList* kinds[] = {&composites, &patterns, &tables};
    for (const ObjectList* list : kinds) {
        for (IQOBObject* object : *list) {
            walk.byId[ObjectIdOf(object)] = object;
            walk.level[object] = 0;
        }
    }
    for (const ObjectList* list : kinds) {
        for (IQOBObject* object : *list) {
            // Starts from the level reached so far, not from 0, so that objects already pushed
            // down pass the right depth on to their targets.
            if (!walk.Visit(object, walk.level[object]))
                return false;
        }
    }
    int32_t deepest = 0;
    for (const auto& entry : walk.level)
        deepest = std::max(deepest, entry.second);
    // Say pattern P refers to composite C, and C to table T. Visiting C puts T at 1; visiting P
    // then moves C to 1 and T to 2. The groups come out as T, C, P, so each object follows what it
    // refers to.
    for (int32_t level = deepest; level >= 0; --level) {
        for (const ObjectList* list : kinds) {
            ObjectList group;
            for (IQOBObject* object : *list) {
                if (walk.level[object] == level)
                    group.push_back(object);
            }
            if (!group.empty())
                groups.push_back(std::move(group));
        }
    }
    return true;
}

int32_t CollectResourceGroups(CQOBResource& container, int32_t subset, int32_t version,
                              std::vector<ResourceGroup>& groups)
{
    using G = CQOBResource::Group;
    try {
        if (subset != QOB_SUBSET_A) {
            if (subset != QOB_SUBSET_M && version == QOB_VERSION_12)
                AddGroup(groups, container.GetGroup(G::Scripts));
            AddGroup(groups, container.GetGroup(G::Functions));
            AddGroup(groups, container.GetGroup(G::Media));
        }

        // Copies, because the cluster and its spaces belong to this write and must not enter the
        // container's own groups.
        ObjectList images = container.GetGroup(G::Images);
        ObjectList colorSpaces = container.GetGroup(G::ColorSpaces);
        // Has to run before the colour spaces are grouped, since it puts new ones at their front.
        AddImageClusterAndSpaces(container, images, colorSpaces);
        AddGroup(groups, colorSpaces);
        AddGroup(groups, container.GetGroup(G::DrawParams));

        ObjectList fonts;
        for (IQOBObject* package : container.GetGroup(G::FontPackages)) {
            IQOBKernelObject* kernel = KernelObjectOf(package);
            // Packages that do not lead the font group are left out; the others go ahead of the
            // plain fonts in one shared group.
            if (kernel != nullptr && kernel->LeadsFontGroup())
                fonts.push_back(package);
        }
        const ObjectList& plainFonts = container.GetGroup(G::Fonts);
        fonts.insert(fonts.end(), plainFonts.begin(), plainFonts.end());
        AddGroup(groups, fonts);
        AddGroup(groups, container.GetGroup(G::Paths));
        AddGroup(groups, container.GetGroup(G::Texts));
        AddGroup(groups, images);
        AddGroup(groups, container.GetGroup(G::Shadings));
        if (subset != QOB_SUBSET_A)
            AddGroup(groups, container.GetGroup(G::PlainUnits));

        // Tables left out here are unknown to the walk as well, so references to them neither set
        // levels nor form cycles.
        bool withTables = subset != QOB_SUBSET_A && version != QOB_VERSION_10;
        std::vector<ObjectList> ordered;
        // On a cycle the groups added above remain in the caller's vector, so its contents count
        // only when 0 is returned.
        if (!OrderByReferences(container.GetGroup(G::CompositeUnits), container.GetGroup(G::Patterns),
                               withTables ? container.GetGroup(G::Tables) : ObjectList(), ordered))
            return 1;
        for (const ObjectList& group : ordered)
            AddGroup(groups, group);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    return 0;
}
