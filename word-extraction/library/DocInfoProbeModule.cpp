// libDocInfoProbe.so is the whole docinfo_core archive (see CMakeLists.txt);
// this file only gives the shared library a source of its own.
