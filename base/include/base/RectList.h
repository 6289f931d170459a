#pragma once
// Rectangles written as four space-separated numbers "x y w h".

// Reads the first four words of `text` (runs of spaces separate them, leading
// spaces are skipped), each as a number from its start: decimal with optional
// sign, fraction and exponent; the rest of a word is ignored ("100px" is 100,
// a word without a number 0). Stores x, y, x + w, y + h in `rect` and returns
// it; returns null, leaving `rect` alone, when the text has fewer than four words.
double* ParseRectList(const char16_t* text, double rect[4]);
