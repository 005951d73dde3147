// The header of a device-independent bitmap of 32-bit pixels (blue, green, red, fourth byte), top
// row first: the one layout in which the program hands pixels to GDI.
#pragma once

#include <windows.h>

namespace vorlane::win32 {

inline BITMAPINFO topDownInfo(int width, int height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

} // namespace vorlane::win32
