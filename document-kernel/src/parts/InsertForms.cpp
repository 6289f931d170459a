/*
 * Brings the forms and control styles used by pages of a source book into a target document. Plan
 * must come first: it builds the two name maps that the later steps read. Rebind rewrites copied
 * controls through those maps, and NotePage looks each control up in the source and collects what
 * is in use. CopyData and AddToDocument work on that collection, so they follow the last NotePage.
 * The collected entries point into the source's forms object, which has to stay alive until
 * AddToDocument is done.
 */
#include "parts/InsertForms.h"

#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "model/QuirControls.h"
#include "model/QuirDocModel.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/Forms.h"
#include "parts/Page.h"
#include "serializers/SerializationFrame.h"
#include "serializers/TreeEnumerator.h"
#include "zem/ZemResult.h"

namespace {

// `name`, or "<name>_N" with the first N that no name of `taken` holds.
CWideString FreeFormName(const CWideString& name, const std::set<CWideString>& taken)
{
    if (!taken.count(name))
        return name;
    // Counting starts at 2, so with `Main` and `Main_2` taken the result is `Main_3`.
    for (int32_t n = 2;; ++n) {
        std::u16string candidate(name.GetText(), size_t(name.GetLength()));
        candidate += u'_';
        for (char c : std::to_string(n))
            candidate += static_cast<char16_t>(c);
        CWideString free(candidate.c_str());
        if (!taken.count(free))
            return free;
    }
}

// Old names to new ones: a source name clashing with `target` takes a name
// free of both books' names (so no renamed one meets a kept one).
void NameApart(const std::vector<CWideString>& source, const std::set<CWideString>& target,
               std::map<CWideString, CWideString>& names)
{
    std::set<CWideString> taken(target);
    taken.insert(source.begin(), source.end());
    std::set<CWideString> assigned;
    for (const CWideString& name : source) {
        // An empty name gets no entry, and a repeated source name keeps the entry made for its
        // first occurrence.
        if (name.IsEmpty() || names.count(name))
            continue;
        CWideString given = name;
        if (target.count(name) || assigned.count(name)) {
            // With target {A} and source {A, A_2}, A becomes A_3: A_2 is free in the target but
            // belongs to the source. Adding the result to `taken` keeps a later name from getting
            // it too.
            given = FreeFormName(name, taken);
            taken.insert(given);
        }
        assigned.insert(given);
        // Names that do not clash are stored as well, mapped to themselves, so an empty map means
        // that no named source entry was planned.
        names[name] = given;
    }
}

// The form name of a binding "form:field" (empty without one).
CWideString BoundFormName(const CWideString& binding, std::u16string& field)
{
    const std::u16string_view text(binding.GetText(), size_t(binding.GetLength()));
    const size_t colon = text.find(u':');
    // The first colon divides the text and stays at the front of `field`: `Order:Name` gives
    // `Order` and `:Name`, ready to be appended to a new form name. `Order:`, `:Name` or a text
    // without a colon gives an empty result and leaves `field` untouched.
    if (colon == text.npos || colon == 0 || colon + 1 >= text.size())
        return CWideString();
    field.assign(text.substr(colon));
    return CWideString(std::u16string(text.substr(0, colon)).c_str());
}

}  // namespace

// Outside subset 16 or below version 0x101, Plan leaves the maps and flags unset, and the other
// methods then find nothing to do.
CQuirInsertedForms::CQuirInsertedForms(CQuirDocument& target, CQuirDocument& source, int32_t subset,
                                       int32_t version)
    : m_target(target), m_source(source), m_enabled(subset == 16 && version >= 0x101)
{
}

int32_t CQuirInsertedForms::Plan()
{
    if (!m_enabled || m_source.GetFormsPath().IsEmpty())
        return ZEM_OK;
    CQuirForms* sourceForms = m_source.GetFormsObject();
    // Refused only once a control of an inserted page turns out bound.
    m_unreadSource = !sourceForms;
    if (!sourceForms)
        return ZEM_OK;
    std::set<CWideString> targetForms, targetStyles;
    if (const CQuirForms* own = m_target.GetFormsObject(); own && own->Root()) {
        for (const auto& form : own->Root()->Form)
            if (form)
                targetForms.insert(form->Name);
        for (const auto& style : own->Root()->ControlStyle)
            if (style)
                targetStyles.insert(style->Name);
    }
    std::vector<CWideString> forms, styles;
    for (int32_t i = 0; i < sourceForms->GetFormCount(); ++i)
        forms.push_back(sourceForms->GetForm(i)->Name);
    // Only the style that a lookup by its name returns is planned; a namesake hidden behind it is
    // left out.
    if (const CQuirFormsRoot* root = sourceForms->Root())
        for (const auto& style : root->ControlStyle)
            if (style && sourceForms->FindControlStyle(style->Name.GetText()) == style.get())
                styles.push_back(style->Name);
    NameApart(forms, targetForms, m_formNames);
    NameApart(styles, targetStyles, m_styleNames);
    return ZEM_OK;
}

void CQuirInsertedForms::Rebind(CQuirResourceObject* member) const
{
    auto* control = dynamic_cast<CQuirControl*>(member);
    if (!control || m_formNames.empty())
        return;
    std::u16string field;
    const CWideString form = BoundFormName(control->Binding, field);
    // A replacement name is chosen outside the source's names, so it is no key of the map and a
    // second call leaves the binding as it is.
    if (auto found = m_formNames.find(form); !form.IsEmpty() && found != m_formNames.end() && found->second != form)
        control->Binding = CWideString((std::u16string(found->second.GetText()) + field).c_str());
    if (auto found = m_styleNames.find(control->StyleName); found != m_styleNames.end())
        control->StyleName = found->second;
}

void CQuirInsertedForms::NotePage(CQuirPage& page)
{
    CQuirForms* sourceForms = m_source.GetFormsObject();
    // With an unread source the maps are empty, yet the walk must go on, since a bound control
    // found here is what makes CopyData refuse.
    if ((m_formNames.empty() && !m_unreadSource) || page.EnsureLoaded(2) != 0 || !page.GetPart() ||
        !page.GetPart()->Content)
        return;
    // Bindings name the forms by their source names until their parts are
    // copied, by their new names after.
    const auto sourceName = [](const std::map<CWideString, CWideString>& names, const CWideString& name) {
        // Searches by value: with A renamed to A_3, `A_3` leads back to A, while `A` is no value
        // and comes back unchanged, so both stages reach the same source form.
        for (const auto& [old, given] : names)
            if (given == name)
                return old;
        return name;
    };
    CQuirTreeEnumerator walk(&page.GetPart()->Content->Layer, 21);
    walk.SetDeep(true);
    while (walk.MoveNext()) {
        auto* control = dynamic_cast<CQuirControl*>(walk.Current()->Unit);
        if (!control)
            continue;
        std::u16string field;
        const CWideString form = BoundFormName(control->Binding, field);
        if (!sourceForms) {
            m_boundToUnread = m_boundToUnread || !form.IsEmpty();
            continue;
        }
        if (CQuirForm* found = form.IsEmpty() ? nullptr : sourceForms->FindForm(sourceName(m_formNames, form).GetText()))
            m_forms.insert(found);
        if (CQuirControlStyle* style = control->StyleName.IsEmpty()
                                           ? nullptr
                                           : sourceForms->FindControlStyle(
                                                 sourceName(m_styleNames, control->StyleName).GetText()))
            m_styles.insert(style);
    }
}

int32_t CQuirInsertedForms::CopyData(const std::function<int32_t(const std::u16string&)>& copy,
                                     std::u16string& missing)
{
    if (m_boundToUnread) {
        missing = std::u16string(u"the forms of a book whose forms part did not read (") +
                  m_source.GetFormsPath().GetText() + u")";
        return ZEM_E_PENDING;
    }
    // This test precedes the one on the target's forms part, so pages without forms or styles can
    // enter a document whose part did not read.
    if (m_forms.empty() && m_styles.empty())
        return ZEM_OK;
    // A forms part kept as stored cannot take forms.
    if (!m_target.GetFormsObject() && !m_target.GetFormsPath().IsEmpty()) {
        missing = std::u16string(u"the forms part writer of a book whose forms part did not read (") +
                  m_target.GetFormsPath().GetText() + u")";
        return ZEM_E_PENDING;
    }
    // A form can name two items, default data and data, and each non-empty path is one call to
    // `copy`; a path shared by two forms is therefore passed twice. The first non-zero result ends
    // the loop and is returned.
    for (CQuirForm* form : m_forms)
        for (bool defaultData : {true, false})
            if (const CWideString& path = form->SelectFormDataLocation(defaultData); !path.IsEmpty())
                if (int32_t result = copy(std::u16string(path.GetText())); result != 0)
                    return result;
    return ZEM_OK;
}

int32_t CQuirInsertedForms::AddToDocument(const std::function<std::u16string(const std::u16string&)>& map)
{
    if (m_forms.empty() && m_styles.empty())
        return ZEM_OK;
    CQuirForms* sourceForms = m_source.GetFormsObject();
    CQuirForms* forms = m_target.GetOrCreateFormsObject();
    if (!forms || !sourceForms)
        return ZEM_E_NO_MEMORY;
    // In the source's order; IDs move as the copied parts' do.
    for (int32_t i = 0; i < sourceForms->GetFormCount(); ++i) {
        CQuirForm* form = sourceForms->GetForm(i);
        // The set is ordered by address, so the source's list gives the order and the set only
        // filters it.
        if (!m_forms.count(form))
            continue;
        std::unique_ptr<CQuirForm> copy(new (std::nothrow) CQuirForm);
        if (!copy)
            return ZEM_E_NO_MEMORY;
        copy->ID = FinalObjectId(form->ID, m_source.GetFileContext());
        // The same map supplied the names that Rebind wrote into the controls, so form and binding
        // agree.
        copy->Name = m_formNames[form->Name];
        for (bool defaultData : {true, false})
            if (const CWideString& path = form->SelectFormDataLocation(defaultData); !path.IsEmpty())
                (defaultData ? copy->DefaultFormData : copy->FormData).Name() =
                    CWideString(map(std::u16string(path.GetText())).c_str());
        if (int32_t result = forms->AddCopiedForm(std::move(copy)); result != 0)
            return result;
    }
    // Styles move over: the source closes with the insertion.
    if (CQuirFormsRoot* root = sourceForms->Root())
        for (auto& style : root->ControlStyle) {
            if (!style || !m_styles.count(style.get()))
                continue;
            // Renaming and moving the IDs change the source's own object, so both have to be
            // finished before it is handed over below.
            style->Name = m_styleNames[style->Name];
            // The units their backgrounds name moved with the copied parts.
            for (CQuirBackground* background : {style->Background.get(), style->UIBackground.get()})
                if (background)
                    for (int32_t* id : {&background->Image, &background->Shading})
                        *id = FinalObjectId(*id, m_source.GetFileContext());
            if (int32_t result = forms->AddControlStyle(std::move(style)); result != 0)
                return result;
        }
    return ZEM_OK;
}
