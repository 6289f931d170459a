/*
 * Program entry: hands the arguments to RunVemDravo and returns its exit code.
 */
#include "TovikApp.h"

int main(int argc, char** argv) { return RunVemDravo(argc, argv); }
