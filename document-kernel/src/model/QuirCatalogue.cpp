/*
 * Holds a fixed table of the model classes and answers two questions from it: which row belongs to
 * a class name, and which interface identifiers that row yields. QuirCatalogue owns the rows,
 * FindQuirClass hands out a pointer into them, and QuirAnsweredIds turns one row into a sorted
 * list. The rows are constant and shared by all callers, so lookups need no set-up call and change
 * no state. Nothing here inspects the classes themselves, so a change to a class's kind, resource
 * type or identifiers has to be repeated in its row.
 */
#include "model/QuirCatalogue.h"

#include <algorithm>

// The table is built on the first call, and C++ makes that initialisation safe when several
// threads arrive together. Callers get a reference to the one instance, so entries and their
// addresses stay valid until static objects are destroyed at exit.
const std::vector<QuirClassEntry>& QuirCatalogue()
{
    // Columns are positional, in the field order of QuirClassEntry. Swapping two identifier lists
    // or the two closing flags still compiles. Kinds, resource types and identifiers are separate
    // number ranges: 21 is the kind of NamedNode, the resource type of Control and an identifier
    // of ResourceObject. Base rows are not followed, so the inherited list must be complete:
    // Button repeats Control's 29 and 106 as well as 21, 43, 98 and 118. An identifier added to
    // Control must therefore also go into the row of each control kind.
    static const std::vector<QuirClassEntry> catalogue = {
        {"Action", 4, 0, {1}, {79}, {}, false, false},
        {"GotoAction", 3, 0, {2}, {80}, {6}, false, false},
        {"GotoRAction", 3, 0, {3}, {81}, {6}, false, false},
        {"LaunchAction", 3, 0, {4}, {82}, {6}, false, false},
        {"MovieAction", 3, 0, {5}, {83}, {6}, false, false},
        {"ActionItem", 3, 0, {6}, {}, {}, false, true},
        {"ResetAction", 3, 0, {7}, {84}, {6}, false, false},
        {"RunScriptAction", 3, 0, {8}, {85}, {6}, false, false},
        {"Actions", 5, 0, {9}, {86}, {}, false, false},
        {"SoundAction", 3, 0, {10}, {87}, {6}, false, false},
        {"SubmitAction", 3, 0, {11}, {88}, {6}, false, false},
        {"URIAction", 3, 0, {12}, {89}, {6}, false, false},
        {"Animation", 2, 0, {13}, {90}, {}, false, false},
        {"Annot", 31, 0, {14}, {91}, {}, false, false},
        {"SimpleAnimation", 1, 0, {16}, {93}, {15, 92}, false, false},
        {"SetAnimation", 1, 0, {17}, {94}, {15, 92}, false, false},
        {"MotionAnimation", 1, 0, {18}, {95}, {15, 92}, false, false},
        {"ColorAnimation", 1, 0, {19}, {96}, {15, 92}, false, false},
        {"Audio", 6, 16, {20}, {97}, {21, 43, 98, 118}, false, false},
        {"Control", 6, 21, {29}, {106}, {21, 43, 98, 118}, false, false},
        {"Graphic", 6, 0, {43}, {118}, {21, 98}, false, true},
        {"Shading", 6, 19, {69}, {143}, {21, 43, 98, 118}, false, false},
        {"Button", 6, 21, {22}, {99}, {21, 29, 43, 98, 106, 118}, false, false},
        {"File", 8, 0, {23}, {100}, {}, false, false},
        {"CheckBox", 6, 21, {24}, {101}, {21, 29, 43, 98, 106, 118}, false, false},
        {"Clips", 9, 0, {25}, {102}, {}, false, false},
        {"ColorSpace", 6, 7, {26}, {103}, {21, 98}, false, false},
        {"CompositeGraphicUnit", 6, 18, {27}, {104}, {21, 43, 98, 118}, false, false},
        {"Content", 10, 0, {28}, {105}, {}, false, false},
        {"ControlStyle", 27, 0, {30}, {107}, {}, false, false},
        {"Document", 16, 0, {31}, {108, 153}, {}, true, false},
        {"DocInfo", 13, 0, {32}, {109}, {}, false, false},
        {"DrawParam", 6, 8, {33}, {110}, {21, 98}, false, false},
        {"DropdownList", 6, 21, {34}, {111}, {21, 29, 43, 98, 106, 118}, false, false},
        {"Font", 6, 10, {36}, {112}, {21, 98}, false, false},
        {"Form", 6, 5, {37}, {113}, {21, 98}, false, false},
        {"Border", 28, 0, {38}, {114}, {}, false, false},
        {"Kind29", 29, 0, {39}, {115}, {}, true, false},
        {"ParagraphFragment", 46, 0, {40}, {116}, {}, false, false},
        {"FragmentItem", 47, 0, {41}, {}, {}, false, true},
        {"PageObject", 6, 3, {42}, {117}, {21, 98}, false, false},
        {"Image", 6, 15, {44}, {119}, {21, 43, 98, 118}, false, false},
        {"ImageField", 6, 21, {45}, {120}, {21, 29, 43, 98, 106, 118}, false, false},
        {"Layer", 17, 0, {46}, {121}, {}, false, false},
        {"ListBox", 6, 21, {47}, {122}, {21, 29, 43, 98, 106, 118}, false, false},
        {"Marker", 47, 0, {48}, {123}, {41}, false, false},
        {"Outlines", 22, 0, {49}, {124}, {50, 125}, false, false},
        {"OutlineElem", 22, 0, {50}, {125}, {}, false, false},
        {"PageBlock", 6, 2, {51}, {126}, {21, 98}, false, false},
        {"Kind23Part", 23, 0, {52}, {127, 154, 155}, {}, true, false},
        {"Paragraph", 50, 0, {53}, {128}, {68}, false, false},
        {"Path", 6, 13, {54}, {129}, {21, 43, 98, 118}, false, false},
        {"Pattern", 6, 20, {55}, {130}, {21, 43, 98, 118}, false, false},
        {"Piece", 47, 0, {56}, {131}, {41}, false, false},
        {"PieceStyle", 6, 4, {57}, {132}, {21, 98}, false, false},
        {"Radio", 6, 21, {58}, {133}, {21, 29, 43, 98, 106, 118}, false, false},
        {"RadioGroup", 6, 21, {59}, {134}, {21, 29, 43, 98, 106, 118}, false, false},
        {"ReferenceObjList", 48, 0, {60}, {135}, {}, false, false},
        {"Kind33Part", 33, 0, {62}, {137}, {}, true, false},
        {"Kind33Second", 33, 0, {63}, {138}, {62, 137}, false, false},
        {"RichTextField", 6, 21, {64}, {139}, {21, 29, 43, 98, 106, 118}, false, false},
        {"RubyGroup", 47, 0, {65}, {140}, {41}, false, false},
        {"Script", 6, 11, {66}, {141}, {21, 98}, false, false},
        {"Section", 50, 0, {67}, {142}, {68}, false, false},
        {"Story", 51, 0, {70}, {144}, {}, false, false},
        {"Kind52Part", 52, 0, {71}, {145, 156}, {}, true, false},
        {"Kind53Part", 53, 0, {72}, {146}, {}, true, false},
        {"Table", 6, 22, {73}, {147}, {21, 43, 98, 118}, false, false},
        {"TemplatePage", 6, 1, {74}, {148}, {21, 98}, false, false},
        {"TextUnit", 6, 12, {75}, {149}, {21, 43, 98, 118}, false, false},
        {"TextField", 6, 21, {76}, {150}, {21, 29, 43, 98, 106, 118}, false, false},
        {"TimeLine", 6, 6, {77}, {151}, {98}, false, false},
        {"Video", 6, 17, {78}, {152}, {21, 43, 98, 118}, false, false},
        {"AnimationBase", 1, 0, {15}, {92}, {}, false, true},
        {"ResourceObject", 6, 0, {21}, {98}, {}, false, true},
        {"AxialShd", 6, 19, {}, {}, {21, 43, 69, 98, 118, 143}, false, false},
        {"Cell", 34, 0, {}, {}, {}, false, false},
        {"CellContent", 10, 0, {}, {}, {28, 105}, false, false},
        {"ControlCaption", 30, 0, {}, {}, {}, false, false},
        {"CreatorInfo", 11, 0, {}, {}, {}, false, false},
        {"DocBody", 19, 0, {}, {}, {}, false, false},
        {"DocInfoItem", 18, 0, {}, {}, {}, false, false},
        {"EmbeddedFontCluster", 6, 9, {}, {}, {98}, false, false},
        {"ExtPart", 14, 0, {}, {}, {}, false, false},
        {"Extension", 15, 0, {}, {}, {}, false, false},
        {"ImageFileCluster", 6, 14, {}, {}, {98}, false, false},
        {"Kind20Part", 20, 0, {}, {}, {}, true, false},
        {"Kind24", 24, 0, {}, {}, {}, false, false},
        {"Kind33Base", 33, 0, {62}, {137}, {}, false, true},
        {"SecurityPart", 42, 0, {}, {}, {}, true, false},
        {"Kind44", 44, 0, {}, {}, {}, false, false},
        {"Kind45", 45, 0, {}, {}, {}, false, false},
        {"LocalSecurity", 37, 0, {}, {}, {}, false, false},
        {"MediaUnit", 6, 0, {}, {}, {21, 98, 118}, false, false},
        {"ModifierInfo", 12, 0, {}, {}, {}, false, false},
        {"NamedNode", 21, 0, {}, {}, {}, true, false},
        {"Galleries", 21, 0, {}, {}, {}, true, false},
        {"PropertyAnimation", 1, 0, {}, {}, {92}, false, false},
        {"RadialShd", 6, 19, {}, {}, {21, 43, 69, 98, 118, 143}, false, false},
        {"ResourceGroup", 7, 0, {}, {}, {}, false, false},
        {"Row", 35, 0, {}, {}, {}, false, false},
        {"Signature", 43, 0, {}, {}, {}, false, false},
        {"StoryItem", 50, 0, {68}, {}, {}, false, true},
        {"TriShd", 6, 19, {}, {}, {21, 43, 69, 98, 118, 143}, false, false},
        {"WidthTable", 26, 0, {}, {}, {}, false, false},
        {"FontCache", 25, 0, {}, {}, {}, false, false},
        {"PathSegment", 32, 0, {}, {}, {}, false, false},
        {"StartSegment", 32, 0, {}, {}, {}, false, false},
        {"LineSegment", 32, 0, {}, {}, {}, false, false},
        {"QuadraticBezierSegment", 32, 0, {}, {}, {}, false, false},
        {"CubicBezierSegment", 32, 0, {}, {}, {}, false, false},
        {"ArcSegment", 32, 0, {}, {}, {}, false, false},
        {"CurrentSegment", 32, 0, {}, {}, {}, false, false},
        {"CloseSegment", 32, 0, {}, {}, {}, false, false},
        {"RectSegment", 32, 0, {}, {}, {}, false, false},
        {"EllipseSegment", 32, 0, {}, {}, {}, false, false},
        {"Ruby", 49, 0, {}, {}, {}, false, false},    };
    return catalogue;
}

// The match is exact and case-sensitive, on the name without its class prefix: "Button" is found,
// "CQuirButton" is not. The name is the key because kind and resource type are shared; Button and
// TextField both have 6 and 21.
const QuirClassEntry* FindQuirClass(std::string_view name)
{
    // The rows are not in alphabetical order, so a binary search would miss entries. Binding by
    // reference matters too: the address returned must be that of the table's row, not of a loop
    // copy.
    for (const QuirClassEntry& entry : QuirCatalogue())
        if (entry.name == name)
            return &entry;
    // Test for null before passing the result on, since QuirAnsweredIds takes a reference.
    return nullptr;
}

// Works from the row alone. The DocInfo row yields 0, 32 and 109, although CQuirDocInfo::CastTo
// returns null for the last two.
std::vector<int32_t> QuirAnsweredIds(const QuirClassEntry& entry)
{
    // The braces make a list holding the single value 0; parentheses would make an empty vector.
    // Even a row with no identifiers, such as Cell, therefore yields {0}.
    std::vector<int32_t> ids{0};
    // The flag holds back only the class's own view identifiers. Graphic has 43 as its view, 118
    // as its write identifier and 21 and 98 inherited, so it yields 0, 21, 98, 118. Image lists 43
    // as inherited and does yield it.
    if (!entry.viewLeftToDerived)
        ids.insert(ids.end(), entry.ownView.begin(), entry.ownView.end());
    ids.insert(ids.end(), entry.ownWrite.begin(), entry.ownWrite.end());
    // These are added whatever the flag says. Duplicates are not removed here, so an identifier
    // must stand in just one of a row's three lists.
    ids.insert(ids.end(), entry.inherited.begin(), entry.inherited.end());
    // The lists are joined by role, not by value: Button gives 0, 22, 99, 21, 29, 43, 98, 106, 118
    // before sorting and 0, 21, 22, 29, 43, 98, 99, 106, 118 after. Callers can rely on ascending
    // order.
    std::sort(ids.begin(), ids.end());
    return ids;
}
