#pragma once
// zemtool sax-dump: the SAX events of XML or binary XML files, one line per
// event, for comparison with other readers.
int RunSaxDump(int argc, char** argv);
