#pragma once
int RunRender(int argc, char** argv);
