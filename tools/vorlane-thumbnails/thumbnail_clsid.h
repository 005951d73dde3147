// The class of Vorlane's Explorer thumbnail handler. It never changes: Windows finds the handler by
// it under HKCR\CLSID, where the installer registers the DLL (packaging/windows/thumbnail_handler.nsh
// writes the same value), and the extensions' ShellEx keys name it.
#pragma once

#include <guiddef.h>

namespace vorlane {

// {0DDCE2BF-A53B-4678-9261-656D747B046A}
inline constexpr GUID kThumbnailHandlerClsid = {
    0x0ddce2bf, 0xa53b, 0x4678, {0x92, 0x61, 0x65, 0x6d, 0x74, 0x7b, 0x04, 0x6a}};
inline constexpr const char* kThumbnailHandlerClsidText = "{0DDCE2BF-A53B-4678-9261-656D747B046A}";

} // namespace vorlane
