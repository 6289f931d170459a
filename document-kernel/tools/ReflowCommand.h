#pragma once
int RunReflow(int argc, char** argv);
