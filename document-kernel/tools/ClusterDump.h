#pragma once
// zemtool cluster-dump: the content of an embedded font cluster or an image
// file cluster as the kernel reads it.
int RunClusterDump(int argc, char** argv);
