// Pictures of what the screen shows: a window saved as a PNG file, for the
// tests and the demo to show what a person would see, and the colours of a
// rectangle of the screen.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Copies the window's rectangle from the screen, once two copies in a row
// agree, and writes it as an RGB PNG file; false when the window or the file
// cannot be had.
bool SaveWindowPng(HWND window, const std::string& path);

// The colours of the screen's pixels in `r`, row by row, as the screen shows
// them now; empty when they cannot be copied.
std::vector<COLORREF> ScreenColours(const RECT& r);
