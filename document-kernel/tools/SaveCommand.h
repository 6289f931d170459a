/*
 * Declares two commands: saving to a new file, and in place.
 */
#pragma once
int RunSaveAs(int argc, char** argv);
int RunSave(int argc, char** argv);
