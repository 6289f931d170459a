/*
 * Declares the grammar listing; it returns 0, 1 on failure, 2 on usage.
 */
#pragma once
int RunGrammarDump(int argc, char** argv);
