#pragma once
// A one-page book of version 1.1 (QUIR_Full) for the security and signing
// tests: its main header with a revision track, and its document root.

inline const char kSecuredTestMain[] =
    R"(<__main Version="1.1" PhysicalModel="XDA" SubsetType="QUIR_Full">)"
    R"(<RevisionTrack><DocRevision PhysicalSeqNumber="1" RevisionNumber="1"/></RevisionTrack>)"
    R"(<DocBody><DocInfo><DocID>0123456789ABCDEF0123456789ABCDEF</DocID><Title>Plain</Title></DocInfo>)"
    R"(<DocRoot>Doc_0/Document.xml</DocRoot></DocBody></__main>)";

inline const char kSecuredTestDocument[] =
    R"(<Document><CommonData><MaxUnitID>40</MaxUnitID>)"
    R"(<PageArea><PhysicalBox>0 0 210 297</PhysicalBox><ApplicationBox>0 0 210 297</ApplicationBox>)"
    R"(<ContentBox>0 0 210 297</ContentBox></PageArea></CommonData>)"
    R"(<Pages><PageSet Count="1"><Page ID="11" BaseLoc="Page_1/Content.xml"/></PageSet></Pages></Document>)";
