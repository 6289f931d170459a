// The procedure set of the buffered method, kept in BookDravo_Ps_Dict. The
// page uses BOP, EOP, coor, tr, gr, CanOpen with errio, jpgimage with
// EmptyDict, and the decode arrays; the other procedures are small
// definitions that keep their names.
#include "BufferedJpegPage.h"

namespace ipn {

namespace {

constexpr const char* kProcedureLines[] = {
    "userdict /BookDravo_Ps_Dict 450 dict dup begin put /bd{bind def}bind",
    "def/ed{exch def}bd/ld{load def}bd /mtrx matrix def/mxtmp matrix def /setneg{0 0",
    "0 0 setcmykcolor}bd /BMSV{/SV1 save def}bd/BMRS{SV1 restore}bd /Decode101[0",
    "1]def/Decode110[1 0]def /Decode301[0 1 0 1 0 1]def/Decode310[1 0 1 0 1 0]def",
    "/Decode401[0 1 0 1 0 1 0 1]def/Decode410[1 0 1 0 1 0 1 0]def /mk matrix dup 5",
    "-0.25 put def /sv/save ld/rs/restore ld /gs/gsave ld/gr/grestore ld/m/moveto",
    "ld/l/lineto ld/st/stroke ld /sm/setmatrix ld/cm/currentmatrix ld/cp/closepath",
    "ld/sw/stringwidth ld /slw/setlinewidth ld/clw/currentlinewidth ld/tr/translate",
    "ld/np/newpath ld /rf/rectfill ld/sf/setfont ld /P{/num ed{num 2 mul -2 roll",
    "lineto/num num 1 sub def num 0 le{exit}if}loop}bd/EmptyDict <<>> def",
    "/BOP{/initVM save def}bd/EOP{showpage initVM restore}bd/mx{/mtrx mtrx cm def}bd",
    "/savezx{/saveXzx sx def/saveYzx sy def}bd/restorezx{/sx saveXzx def/sy saveYzx",
    "def}bd/sZxFont{/SVF currentfont def savezx}bd/rZxFont{SVF setfont",
    "restorezx}bd/Z{/sy ed/sx ed}bd /coor{72 742 div dup scale translate 1 1 neg",
    "scale}bd /rp{{dup}repeat}bd /reusestring 1024 string def",
    "/newsetfileposition{dwStartPos sub/dwRelativePos ed/filterfile ed",
    "{dwRelativePos 1024 gt {filterfile reusestring readstring pop pop",
    "/dwRelativePos dwRelativePos 1024 sub def}{filterfile reusestring 0",
    "dwRelativePos getinterval readstring pop pop exit}ifelse}loop} def",
    // Fonts.
    "/bIsPsp31 product (Korrind PSP 3.1) eq not def",
    "/Hfont{findfont exch scalefont setfont}bd",
    "/VerSymbolMtrx[0 1 -1 0 0 0]def/HorSymbolMtrx[1 0 0 1 0 0]def",
    "/fontVerNewSymbol{findfont exch scalefont VerSymbolMtrx makefont setfont}bd",
    "/fontHorNewSymbol{findfont exch scalefont HorSymbolMtrx makefont setfont}bd",
    "/mk1 matrix dup 2 bIsPsp31{0.05}{0.10}ifelse put def",
    "/fontNew0{findfont exch scalefont setfont}bd/fontNew{fontNew0}bd",
    "/font0{findfont exch scalefont setfont}bd/font{font0}bd",
    "/BM70font0{font0}bd/BM70font{font0}bd/font0ERepSymbol{font0}bd",
    "/font0Symbol{font0}bd/font0Char{font0}bd/fontChar{font0}bd",
    "/fontSymbol{font0}bd/fontERepSymbol{font0}bd",
    // Text.
    "/Cs1{moveto show}bd/Cxs1{moveto show}bd/CxsVerticalZZ1{moveto show}bd",
    "/Cys1{moveto show}bd/CysHorizonZZ1{moveto show}bd/Cs{moveto show}bd",
    "/Cxs{moveto show}bd/Cys{moveto show}bd/OwnDrawBoldCs{moveto show}bd",
    "/OwnDrawBoldCxs{moveto show}bd/OwnDrawBoldCys{moveto show}bd",
    "/Hshow{moveto show}bd/BM70Hshow{moveto show}bd/HZZShow{moveto show}bd",
    "/HZZCharShow{moveto show}bd/HCharShow{moveto show}bd",
    // Drawing.
    "/line{np m l st}bd/circle{np 0 360 arc st}bd",
    "/ellipse{gs tr scale np 0 0 1 0 360 arc gr st}bd",
    "/circledw{np 0 360 arc fill}bd/ellipsedw{gs tr scale np 0 0 1 0 360 arc fill gr}bd",
    "/poly{np m P cp st}bd/polydw{np m P cp fill}bd/rect{rectstroke}bd",
    "/arcline{np arc st}bd/arcpath{arc}bd/rectpath{np m l l l cp}bd",
    // Images and EPS.
    "/pic{gs tr scale}bd/BeginEPSF{/b4_Inc_state save def/dict_count countdictstack",
    "def/op_count count 1 sub def userdict begin/showpage{}def 0 setgray 0 setlinecap",
    "1 setlinewidth 0 setlinejoin 10 setmiterlimit[]0 setdash newpath}bd",
    "/EndEPSF{count op_count sub{pop}repeat countdictstack dict_count sub{end}repeat",
    "b4_Inc_state restore}bd/spe{BeginEPSF}bd/epsS{BeginEPSF}bd/epsE{EndEPSF}bd",
    "/tgaimage{pop}bd/myimage{/isEncoded ed isEncoded not{pop}{true{dup type",
    "/filetype eq{",
    "closefile KHostFile closefile}if }if }ifelse }bd/jpgimage{dup/isEncoded",
    "ed{/dwStartPos ed}if/picfilename ed picfilename (r) file isEncoded{dup dup",
    "dwStartPos setfileposition /HostFile ed KorrindPsd/KorrindDecode",
    "filter}if/picfile ed /decode ed/bits_per_component ed /picyl ed/picxl ed",
    "/DataSourceFile picfile EmptyDict /DCTDecode filter def <</ImageType 1/Width",
    "picxl/Height picyl /BitsPerComponent bits_per_component /Decode",
    "decode/ImageMatrix[picxl 0 0 picyl 0 0] /DataSource DataSourceFile>> image",
    "picfile closefile isEncoded{HostFile closefile}if DataSourceFile closefile }bd",
    "/bmpimage{pop}bd/rdstr{currentfile exch readhexstring pop}bd/SI{pop}bd",
    // Patterns and layout.
    "/createpattern{pop}bd/decline{pop}bd/VerticalDecline{pop}bd/char{show}bd",
    "/RoundRect{rectpath st}bd/movy{0 exch rmoveto}bd/brace{pop}bd/brace3{pop}bd",
    "/brace5{/Name4 ed",
    "Name4 glyphshow }bd/errio{pop pop pop/bOpenFile false def}bd /CanOpen {",
    "errordict /undefinedfilename {errio} put errordict /ioerror {errio} put",
    "/reportnopic true def /bOpenFile true def (r) file bOpenFile } bd",
    "/judge{product dup length string copy dup length 1 sub 0 exch 1 exch{2 copy get",
    "dup 97 ge 1 index 122 le and{32 sub}if 3 copy put pop pop}for dup",
    "(KORRIND PSP) search{pop pop pop false}{pop true}ifelse exch",
    "(KORRIND RIP) search{pop pop pop pop false}{pop true}ifelse and{currentfile",
    "flushfile}if}",
    "def /FEbuf 2 string def /FEglyph(GGG)def",
    "/FE{1 exch{dup 16 FEbuf cvrs FEglyph",
    "exch 1 exch putinterval 1 index exch FEglyph cvn put}for}bd",
};

}  // namespace

void WriteProcedureSet(std::string& out)
{
    out += "%%BeginProlog\r\n";
    for (const char* line : kProcedureLines) {
        out += line;
        out += "\r\n";
    }
    out += " end\r\n%%EndProlog\r\n\r\n\r\n";
    out += "BookDravo_Ps_Dict begin\r\n";
    out += " %%BeginResource: Book Dravo TTDownLoadFont\r\n";
    out += "%%EndResource\r\n\r\n";
    out += "end \r\n";
}

}  // namespace ipn
