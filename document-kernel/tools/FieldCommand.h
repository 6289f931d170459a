/*
 * Declares a command entry point that takes an argument count and array.
 */
#pragma once
int RunSetField(int argc, char** argv);
