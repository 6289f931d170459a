#pragma once
// The items of the script tests' book (and the script fuzz target's): one
// page with a red square (anchor "box", unit "Square"), a picture and a text
// field bound to form data "F:name" ("Ann", default "-"), and two scripts:
// 30 moves the box and fills the field, 31 never ends.
#include <string>
#include <utility>
#include <vector>

inline std::vector<std::pair<std::u16string, std::string>> ScriptBookItems()
{
    return {
        {u"/__main.xml",
         R"(<__main Version="1.2" PhysicalModel="XDA" SubsetType="QUIR_Full">)"
         R"(<DocBody><DocRoot>Doc_0/Document.xml</DocRoot><DocInfo><DocID>d0</DocID></DocInfo></DocBody></__main>)"},
        {u"/Doc_0/Document.xml",
         R"(<Document><CommonData><DefaultUnit>0.2645833333</DefaultUnit><MaxUnitID>90</MaxUnitID>)"
         R"(<PageArea><PhysicalBox>0 0 100 80</PhysicalBox><ApplicationBox>0 0 100 80</ApplicationBox></PageArea>)"
         R"(</CommonData><Pages><PageSet Count="1"><Page ID="11" BaseLoc="Page_1/Content.xml"/></PageSet></Pages>)"
         R"(<Forms>Forms.xml</Forms></Document>)"},
        {u"/Doc_0/Page_1/Content.xml",
         R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="50">)"
         R"(<PageObject ID="51" BaseRef="3" DrawParam="2" AnchorName="box"/><PageObject ID="52" BaseRef="82"/>)"
         R"(<PageObject ID="53" BaseRef="4"/></PageBlock></Layer></Content></Page>)"},
        {u"/Doc_0/Page_1/Res.xml",
         R"(<Res BaseLoc="."><DrawParams><DrawParam ID="2"><FillColor Value="[R 255 0 0]"/></DrawParam></DrawParams>)"
         R"(<Paths><Path ID="3" Name="Square" Fill="true"><AbbreviatedData>R 10 10 20 20</AbbreviatedData></Path>)"
         R"(</Paths><Images><Image ID="4" Name="picture" Width="2" Height="1"><Data><ImageFile>none.png</ImageFile>)"
         R"(</Data></Image></Images>)"
         R"(<Controls><TextField ID="82" Name="field" Width="80" Height="14" Binding="F:name" UIBoundary="0 0 80 14">)"
         R"(<Caption/></TextField></Controls>)"
         R"(<Scripts><Script ID="30" LanguageType="JavaScript"><Code>var box = GetObjectByAnchorName("box");)"
         R"( box.MOVERIGHT = 15; box.MOVEDOWN = 5; GetObjectByName("field").Value = "Bob";</Code></Script>)"
         R"(<Script ID="31" LanguageType="JavaScript"><Code>for (;;) {}</Code></Script></Scripts></Res>)"},
        {u"/Doc_0/Forms.xml",
         R"(<Forms><Form ID="7" Name="F"><DefaultFormData>F_Default.xml</DefaultFormData>)"
         R"(<FormData>F_Data.xml</FormData></Form></Forms>)"},
        {u"/Doc_0/F_Data.xml", "<Data><name>Ann</name></Data>"},
        {u"/Doc_0/F_Default.xml", "<Data><name>-</name></Data>"},
    };
}
