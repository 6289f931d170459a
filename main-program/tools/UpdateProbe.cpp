// Stand-in of the update probe library that the updater loads; the main
// program only copies it.
extern "C" __attribute__((visibility("default"))) int UpdateProbeVersion() { return 0x05010001; }
