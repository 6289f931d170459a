/*
 * Declares the model dump, whose argv[0] is already its first own argument.
 */
#pragma once
int RunModelDump(int argc, char** argv);
