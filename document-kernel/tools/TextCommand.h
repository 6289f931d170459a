/*
 * Declares two command entry points, each returning an exit status.
 */
#pragma once
int RunText(int argc, char** argv);
int RunFind(int argc, char** argv);
