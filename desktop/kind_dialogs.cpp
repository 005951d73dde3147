/*
 * Turns the image-kind registry into what the desktop dialogs and the progress gauge need. Every
 * listing goes through listedKinds, so imageFilter, filterIndexOf and kindAtFilterIndex agree on
 * one order: entry 1 is the combined entry, and the kind at position i of that list is entry i +
 * 2. Gauge values come from a fixed table, looked up by the kind's registry name.
 */
#include "desktop/kind_dialogs.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace vorlane {

namespace {

// Gives "*" followed by the extension with its ASCII lower-case letters raised, so an extension
// ".pak" becomes "*.PAK"; other characters pass unchanged.
std::string patternOf(const ImageKindInfo& info)
{
    std::string pattern = "*";
    for (const char* c = info.extension; *c; ++c)
        pattern += (*c >= 'a' && *c <= 'z') ? char(*c - 'a' + 'A') : *c;
    return pattern;
}

// The kinds the dialogs list, in their order: those this build has. A kind a build may lack is
// always last, so the others keep their entries.
std::vector<const ImageKindInfo*> listedKinds()
{
    std::vector<const ImageKindInfo*> kinds;
    for (const ImageKindInfo& info : imageKinds())
        if (kindSupported(info.kind))
            kinds.push_back(&info);
    return kinds;
}

// The gauge's values of the loaders and writers, by the kind's name; every kind has a row (a test
// says so).
struct KindGauge {
    std::string_view name;
    GaugeSteps load;
    GaugeSteps save;
};
constexpr GaugeStage at(CodecStep step, int percent)
{
    return {step, percent};
}
// kWhole starts at 60 and has no steps. kPacked starts at 30 and shows 60 once Packed is passed.
// kRows starts at 10, shows 25 after FileRead and 50 after Shaped, and repaints the image. Stages
// left unset keep percent 0.
constexpr GaugeSteps kWhole{60, {}, false};
constexpr GaugeSteps kPacked{30, {at(CodecStep::Packed, 60)}, false};
constexpr GaugeSteps kRows{10, {at(CodecStep::FileRead, 25), at(CodecStep::Shaped, 50)}, true};
constexpr std::array kGauges{
    KindGauge{"bmp", kWhole, kWhole},
    KindGauge{"logo-raw", kRows, kPacked},
    KindGauge{"logo-pak",
              {10, {at(CodecStep::Inflated, 20), at(CodecStep::Swapped, 40), at(CodecStep::Shaped, 60)}, true},
              kPacked},
    KindGauge{"screen-str", {10, {at(CodecStep::FileRead, 25), at(CodecStep::Shaped, 60)}, false}, kPacked},
    KindGauge{"font-pc", kRows, kPacked},
    KindGauge{"sky-raw", kRows, kPacked},
    KindGauge{"png", kWhole, kWhole},
};

const KindGauge& gaugeOf(TImageKind kind)
{
    const std::string_view name = imageKindInfo(kind).name;
    for (const KindGauge& gauge : kGauges)
        if (gauge.name == name)
            return gauge;
    // A kind with no row in kGauges is reported by throwing std::logic_error, not by showing some
    // other gauge.
    throw std::logic_error("no gauge values for the kind " + std::string(name));
}

} // namespace

FilterList imageFilter()
{
    FilterList filter;
    FilterEntry combined{"TR Special Image Files", {}};
    for (const ImageKindInfo* info : listedKinds()) {
        const std::string pattern = patternOf(*info);
        // A pattern already present is skipped, so two kinds with one extension put it into the
        // combined entry once; their own entries below still each appear.
        if (std::find(combined.patterns.begin(), combined.patterns.end(), pattern) == combined.patterns.end())
            combined.patterns.push_back(pattern);
    }
    filter.entries.push_back(combined);
    for (const ImageKindInfo* info : listedKinds())
        filter.entries.push_back({info->description, {patternOf(*info)}});
    return filter;
}

int filterIndexOf(TImageKind kind)
{
    const std::vector<const ImageKindInfo*> kinds = listedKinds();
    for (std::size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i]->kind == kind)
            return int(i) + 2;
    return 1;
}

std::optional<TImageKind> kindAtFilterIndex(int filterIndex)
{
    const std::vector<const ImageKindInfo*> kinds = listedKinds();
    // Rejects the combined entry and anything past the last kind before the unsigned index is
    // formed, so 0 or negative indices never wrap around.
    if (filterIndex < 2 || std::size_t(filterIndex - 2) >= kinds.size())
        return std::nullopt;
    return kinds[std::size_t(filterIndex - 2)]->kind;
}

bool isPictureKind(TImageKind kind)
{
    return takesAnyDepth(imageKindInfo(kind)) && kindSupported(kind);
}

FilterList pictureFilter(const std::string& lead)
{
    FilterEntry entry;
    std::string shown;
    for (const ImageKindInfo* info : listedKinds())
        if (isPictureKind(info->kind)) {
            // The description joins the patterns with ", " while the entry keeps them apart,
            // giving "lead (*.BMP, *.PNG)" when both kinds qualify.
            shown += (shown.empty() ? "" : ", ") + patternOf(*info);
            entry.patterns.push_back(patternOf(*info));
        }
    entry.description = lead + " (" + shown + ")";
    return {{entry}};
}

FilterList kindFilter(const std::string& lead, TImageKind kind)
{
    const std::string pattern = patternOf(imageKindInfo(kind));
    // Does not check that the kind is listed; the entry holds only that kind's pattern.
    return {{{lead + " (" + pattern + ")", {pattern}}}};
}

const GaugeSteps& loaderSteps(TImageKind kind)
{
    // Returns a reference into the constant table, valid for the whole run.
    return gaugeOf(kind).load;
}

const GaugeSteps& writerSteps(TImageKind kind)
{
    return gaugeOf(kind).save;
}

} // namespace vorlane
