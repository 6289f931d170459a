#pragma once
// The built-in PDF names, in byte order. X(name) once for each.
// clang-format off
#define PDF_BUILTIN_NAMES(X) \
    X(A) X(A85) X(AIS) X(ALaw) X(AP) X(AS) X(ASCII85Decode) X(AcroForm) X(Alternate) X(Annot) \
    X(Annots) X(Approved) X(AsIs) X(Ascent) X(Aspect) X(Author) X(B) X(BBox) X(BC) X(BE) X(BM) \
    X(BPC) X(BS) X(Background) X(Base) X(BaseEncoding) X(BaseFont) X(BitsPerComponent) \
    X(BitsPerCoordinate) X(BitsPerFlag) X(BitsPerSample) X(BlackIs1) X(BlackPoint) X(Border) \
    X(Bounds) X(BoxColorInfo) X(Btn) X(Butt) X(C) X(C0) X(C1) X(CA) X(CF) X(CFM) X(CIDFontType0) \
    X(CIDFontType0C) X(CIDFontType2) X(CIDSystemInfo) X(CIDToGIDMap) X(CL) X(CMYK) X(CMapName) \
    X(CS) X(CalGray) X(CalRGB) X(CapHeight) X(Caret) X(Catalog) X(Category) X(Ch) X(CharProcs) \
    X(CheckSum) X(Circle) X(ClosedArrow) X(ColorSpace) X(Colors) X(Columns) X(Comment) \
    X(Components) X(Confidential) X(Contents) X(Coords) X(Count) X(CreationDate) X(Creator) \
    X(CryptFilterDecodeParms) X(D) X(DA) X(DCT) X(DCTDecode) X(DP) X(DW) X(DW2) X(Decode) \
    X(DecodeParms) X(Departmental) X(DescendantFonts) X(Descent) X(Dest) X(Dests) X(DeviceCMYK) \
    X(DeviceGray) X(DeviceN) X(DeviceRGB) X(Diamond) X(Differences) X(Domain) X(Draft) X(E) \
    X(EF) X(EarlyChange) X(Encode) X(EncodedByteAlign) X(Encoding) X(Encrypt) X(EncryptMetadata) \
    X(EndOfBlock) X(EndOfLine) X(Event) X(Experimental) X(Expired) X(ExtGState) X(Extend) X(F) \
    X(FS) X(FT) X(Ff) X(Fields) X(FileAttachment) X(Filter) X(Final) X(First) X(FirstChar) \
    X(Fit) X(FitB) X(FitBH) X(FitBV) X(FitH) X(FitR) X(FitV) X(FixedPrint) X(Flags) \
    X(FlateDecode) X(Font) X(FontBBox) X(FontDescriptor) X(FontFamily) X(FontFile) X(FontFile2) \
    X(FontFile3) X(FontMatrix) X(FontName) X(ForComment) X(ForPublicRelease) X(Form) X(FormType) \
    X(FreeText) X(Function) X(FunctionType) X(Functions) X(G) X(Gamma) X(GoTo) X(GoToR) X(Graph) \
    X(Group) X(H) X(Height) X(Help) X(Highlight) X(I) X(IC) X(ICCBased) X(ID) X(IM) X(IRT) X(IT) \
    X(Identity) X(Image) X(ImageMask) X(Index) X(Indexed) X(Info) X(Ink) X(InkList) X(Insert) \
    X(ItalicAngle) X(JBIG2Globals) X(K) X(Key) X(Keywords) X(Kids) X(L) X(LE) X(Lab) X(LastChar) \
    X(LastModified) X(Launch) X(Length) X(Limits) X(Line) X(Linearized) X(Link) X(M) X(MMType1) \
    X(MacExpertEncoding) X(MacRomanEncoding) X(Mask) X(Matrix) X(Metadata) X(Mic) \
    X(MissingWidth) X(ModDate) X(Movie) X(Multiply) X(N) X(NM) X(Name) X(Named) X(Names) \
    X(NewParagragh) X(NewWindow) X(Next) X(None) X(Normal) X(NotApproved) X(NotForPublicRelease) \
    X(Note) X(O) X(OC) X(OCG) X(OCGs) X(OCMD) X(OCProperties) X(OE) X(OFF) X(ObjStm) X(Open) \
    X(OpenArrow) X(Order) X(Ordering) X(Outlines) X(P) X(PDF) X(Page) X(Pages) X(PaintType) \
    X(Paperclip) X(Paragragh) X(Params) X(Parent) X(Pattern) X(PatternType) X(PieceInfo) \
    X(PolyLine) X(Polygon) X(Popup) X(Poster) X(Predictor) X(Prev) X(ProcSet) X(Producer) \
    X(Properties) X(PushPin) X(Q) X(QuadPoints) X(R) X(RC) X(RClosedArrow) X(RD) X(RGB) \
    X(ROpenArrow) X(RT) X(Range) X(Raw) X(Rect) X(Registry) X(Resources) X(Root) X(Rotate) \
    X(Rows) X(S) X(SMask) X(Screen) X(Separation) X(SeparationInfo) X(Shading) X(ShadingType) \
    X(Sig) X(Signed) X(Size) X(Slash) X(Smask) X(Sold) X(Sound) X(Speaker) X(Square) X(Squiggly) \
    X(Stamp) X(Standard) X(StandardEncoding) X(State) X(StateModel) X(StemV) X(StmF) X(StrF) \
    X(StrikeOut) X(Subject) X(Subtype) X(Supplement) X(Sy) X(T) X(TK) X(TR) X(Tag) X(Text) \
    X(TilingType) X(Title) X(ToUnicode) X(TopSecret) X(TrueType) X(Tx) X(Type) X(Type0) X(Type1) \
    X(Type1C) X(Type3) X(U) X(UE) X(UF) X(URI) X(Underline) X(Usage) X(UseCMap) X(UserUnit) X(V) \
    X(VE) X(VemraGS) X(VemraWaterMark) X(Vertices) X(View) X(ViewState) X(W) X(W2) X(WMode) \
    X(Watermark) X(WhitePoint) X(Widget) X(Width) X(Widths) X(Win) X(WinAnsiEncoding) X(Wmode) \
    X(XHeight) X(XObject) X(XRef) X(XRefStm) X(XStep) X(XYZ) X(Xstep) X(YStep) X(Ystep) X(ca) \
    X(muLaw)
// clang-format on
