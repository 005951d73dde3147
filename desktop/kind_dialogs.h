// The kinds as the desktop program shows them: the dialogs' filter entries (the combined entry,
// then one per kind this build has, in registry order) and what the gauge shows while each kind's
// loader and writer run. The one place above the image layer that goes from a kind to what its
// dialogs and gauge show; everything else asks here or asks the registry.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "image/kinds/registry.h"
#include "desktop/file_dialogs.h"

namespace vorlane {

// The dialogs' filter list: "TR Special Image Files" with every kind's pattern once, then each kind
// this build has, its description and its pattern ("*.PAK").
FilterList imageFilter();
// The 1-based entry of a kind in imageFilter(), and the kind of an entry (none: the combined entry,
// or no entry).
int filterIndexOf(TImageKind kind);
std::optional<TImageKind> kindAtFilterIndex(int filterIndex);

// One entry listing the kinds a picture of any size and depth is saved as for a paint program
// (BMP, PNG where this build has it), described as "<lead> (*.BMP, *.PNG)".
FilterList pictureFilter(const std::string& lead);
// Whether `kind` is one of those.
bool isPictureKind(TImageKind kind);
// One entry for one kind, described as "<lead> (*.PNG)".
FilterList kindFilter(const std::string& lead, TImageKind kind);

// A value the gauge shows once a load or save has passed a step.
struct GaugeStage {
    CodecStep step = CodecStep::FileRead;
    int percent = 0;  // 0: no stage
};

// How the desktop program runs a kind's loader or writer: the gauge's value as it starts (after the
// window's repaint), then at each step passed, in order; 100 comes when it ends. A loader may
// repaint the image at once, before the window's next paint.
struct GaugeSteps {
    int startPercent = 0;
    std::array<GaugeStage, 3> stages{};  // unused entries have percent 0
    bool repaintImage = false;
};
const GaugeSteps& loaderSteps(TImageKind kind);
const GaugeSteps& writerSteps(TImageKind kind);

} // namespace vorlane
