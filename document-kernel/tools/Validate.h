/*
 * Declares the command that checks books and returns a status.
 */
#pragma once
int RunValidate(int argc, char** argv);
