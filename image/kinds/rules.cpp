#include "image/kinds/rules.h"

#include <vector>

namespace vorlane {

namespace {

std::string sizeText(std::int64_t width, std::int64_t height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

} // namespace

std::optional<TImageKind> kindFromExtension(std::string_view extension)
{
    if (extension.empty())
        return std::nullopt;
    // Rows in kind order, so ".raw" finds the logo first.
    for (const ImageKindInfo& info : imageKinds())
        if (sameTextIgnoringCase(extension, info.extension))
            return info.kind;
    return std::nullopt;
}

bool isRawKind(TImageKind kind)
{
    return sharesExtension(kind);
}

std::optional<TImageKind> rawKindFromLength(std::uint64_t length)
{
    for (const ImageKindInfo& info : imageKinds())
        if (sharesExtension(info.kind) && length == info.maxFileBytes)
            return info.kind;
    return std::nullopt;
}

std::optional<TImageKind> rawKindFromImage(int width, int height)
{
    for (const ImageKindInfo& info : imageKinds())
        if (sharesExtension(info.kind) && width == info.width && height == info.height)
            return info.kind;
    return std::nullopt;
}

KindChoice kindForOpening(std::string_view name, const std::function<std::uint64_t()>& fileLength)
{
    KindChoice choice{kindFromExtension(extensionOf(name))};
    if (choice.kind && isRawKind(*choice.kind)) {
        choice.raw = true;
        choice.kind = rawKindFromLength(fileLength());
    }
    return choice;
}

KindChoice kindForSaving(std::string_view name, std::optional<std::uint64_t> lastOpenedLength, int width,
                         int height)
{
    KindChoice choice{kindFromExtension(extensionOf(name))};
    if (choice.kind && isRawKind(*choice.kind)) {
        choice.raw = true;
        // The file last opened decides first, as it always has; when it says nothing, the image
        // does, so an edited sky saved back from a BMP stays a sky.
        choice.kind = lastOpenedLength ? rawKindFromLength(*lastOpenedLength) : std::nullopt;
        if (!choice.kind)
            choice.kind = rawKindFromImage(width, height);
    }
    return choice;
}

KindChoice kindForSavingAs(std::optional<TImageKind> chosen, std::string_view name,
                           std::optional<std::uint64_t> lastOpenedLength, int width, int height)
{
    KindChoice choice = kindForSaving(name, lastOpenedLength, width, height);
    // The kind chosen is one of those the name's extension cannot tell apart: it decides.
    if (choice.raw && chosen && sharesExtension(*chosen) &&
        sameTextIgnoringCase(imageKindInfo(*chosen).extension, extensionOf(name)))
        choice.kind = chosen;
    return choice;
}

std::optional<std::string> sizeMismatch(TImageKind kind, int width, int height)
{
    const ImageKindInfo& info = imageKindInfo(kind);
    if (info.width == 0 || width <= 0 || height <= 0)
        return std::nullopt;
    const std::string has = "; this image is " + sizeText(width, height) + ".";
    const std::string a = "A " + std::string(info.title);
    if (info.height != 0) {
        if (width == info.width && height == info.height)
            return std::nullopt;
        return a + " must be " + sizeText(info.width, info.height) + " pixels" + has;
    }
    if (width == info.width && (info.heightStep == 0 || height % info.heightStep == 0))
        return std::nullopt;
    if (info.heightStep == 0)
        return a + " must be " + std::to_string(info.width) + " pixels wide" + has;
    // The game reads whole screens only.
    return a + " must be " + std::to_string(info.width) + " pixels wide and a whole number of " +
           sizeText(info.width, info.heightStep) + " screens high (" + std::to_string(info.heightStep) + ", " +
           std::to_string(2 * info.heightStep) + ", ... rows)" + has;
}

namespace {

// The kinds told apart by length and size (the logo and the sky RAW), in registry order.
std::vector<const ImageKindInfo*> rawKinds()
{
    std::vector<const ImageKindInfo*> kinds;
    for (const ImageKindInfo& info : imageKinds())
        if (sharesExtension(info.kind))
            kinds.push_back(&info);
    return kinds;
}

// "a, b and c", or with `last` " or ".
std::string listed(const std::vector<std::string>& items, const char* last)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            text += i + 1 == items.size() ? last : ", ";
        text += items[i];
    }
    return text;
}

// "a logo", "an icon".
std::string withArticle(const std::string& words)
{
    const bool vowel = !words.empty() && std::string_view("aeiouAEIOU").find(words[0]) != std::string_view::npos;
    return (vowel ? "an " : "a ") + words;
}

// What a kind's file holds, the first word of its title: "logo" for the "logo RAW".
std::string subjectOf(const ImageKindInfo& info)
{
    const std::string_view title = info.title;
    return std::string(title.substr(0, title.find(' ')));
}

// The shared extension as a word: "RAW".
std::string rawWord()
{
    std::string word = rawKinds().front()->extension + 1;
    for (char& c : word)
        c = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    return word;
}

// "A RAW file holds a 512 x 256 logo or a 256 x 256 sky"
std::string rawSizes()
{
    std::vector<std::string> sizes;
    for (const ImageKindInfo* info : rawKinds())
        sizes.push_back(withArticle(sizeText(info->width, info->height) + " " + subjectOf(*info)));
    return "A " + rawWord() + " file holds " + listed(sizes, " or ");
}

} // namespace

std::string rawLengthReason(std::uint64_t length)
{
    // "A logo RAW file is 393216 bytes long and a sky RAW file 196608 bytes"
    std::vector<std::string> lengths;
    for (const ImageKindInfo* info : rawKinds()) {
        const std::string bytes = std::to_string(info->maxFileBytes) + " bytes";
        if (lengths.empty())
            lengths.push_back("A " + std::string(info->title) + " file is " + bytes + " long");
        else
            lengths.push_back(withArticle(info->title) + " file " + bytes);
    }
    return listed(lengths, " and ") + "; this one is " + std::to_string(length) + " bytes long.";
}

std::string rawKindsRule()
{
    std::vector<std::string> subjects, lengths, sizes;
    for (const ImageKindInfo* info : rawKinds()) {
        subjects.push_back(withArticle(subjectOf(*info)));
        lengths.push_back(std::to_string(info->maxFileBytes));
        sizes.push_back(sizeText(info->width, info->height));
    }
    return std::string(rawKinds().front()->extension) + ", which is " + listed(subjects, " or ") + " " + rawWord() +
           " by the file's length when read, and when written by the input's length (" + listed(lengths, " or ") +
           " bytes), else by the image's size (" + listed(sizes, " or ") + ")";
}

std::string rawImageReason(int width, int height)
{
    return rawSizes() + "; this image is " + sizeText(width, height) + ".";
}

std::string rawSaveReason(int width, int height)
{
    // Only the picture can decide here: a logo or sky RAW opened last would have chosen the kind.
    if (width <= 0 || height <= 0)
        return rawSizes() + ", and no picture is open now.";
    return rawSizes() + "; the picture open now is " + sizeText(width, height) +
           ". Make it one of those sizes in a paint program, or save it as another kind of file.";
}

std::string writableExtensions()
{
    std::vector<std::string> extensions;
    for (const ImageKindInfo& info : imageKinds()) {
        if (!kindSupported(info.kind))
            continue;
        bool seen = false;
        for (const std::string& e : extensions)
            seen = seen || e == info.extension;
        if (!seen)
            extensions.emplace_back(info.extension);
    }
    std::string text;
    for (std::size_t i = 0; i < extensions.size(); ++i) {
        if (i > 0)
            text += i + 1 == extensions.size() ? " and " : ", ";
        text += extensions[i];
    }
    return text;
}

std::string failureMessage(FileStep step, TImageKind kind, std::string_view name, std::string_view reason)
{
    // Built with append: g++ 12 warns falsely (-Wrestrict) about a short literal + string.
    std::string quoted = "\"";
    quoted.append(name).append("\"");
    const std::string title = imageKindInfo(kind).title;
    std::string message;
    switch (step) {
    case FileStep::Reading: message = "Cannot read " + quoted + "."; break;
    case FileStep::Decoding: message = "Cannot read " + quoted + " as a " + title + " file."; break;
    case FileStep::Encoding: message = "Cannot save the image as a " + title + " file " + quoted + "."; break;
    case FileStep::Writing: message = "Cannot write " + quoted + "."; break;
    }
    if (!reason.empty())
        message.append(" ").append(asSentence(std::string(reason)));
    return message;
}

} // namespace vorlane
