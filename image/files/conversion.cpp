#include "image/files/conversion.h"

#include <system_error>
#include <utility>

#include "image/system/errors.h"
#include "image/system/file_io.h"
#include "image/system/platform.h"
#include "image/kinds/font_cells.h"
#include "image/kinds/font_mask.h"
#include "image/kinds/rules.h"

namespace vorlane {

namespace fs = std::filesystem;

namespace {

std::string cannotRead(TImageKind kind)
{
    return std::string("This build of Vorlane cannot read ") + imageKindInfo(kind).title + " files.";
}

std::string cannotWrite(TImageKind kind)
{
    return std::string("This build of Vorlane cannot write ") + imageKindInfo(kind).title + " files.";
}

// The kind a save writes, or why none: the kind forced, else the name's, a ".raw" name by the
// file last opened, then the kind chosen in the dialog, then the picture's size.
struct KindDecision {
    std::optional<TImageKind> kind;
    bool rawName = false;
    SaveRefusal refusal = SaveRefusal::None;
    std::string reason;
};

KindDecision decideKind(const SaveTarget& target, std::optional<std::uint64_t> openedLength, int width, int height)
{
    KindDecision d;
    if (target.kind) {
        d.kind = target.kind;
    } else {
        const KindChoice choice = kindForSavingAs(target.chosen, pathToUtf8(target.path), openedLength, width, height);
        d.kind = choice.kind;
        d.rawName = choice.raw;
        if (!d.kind) {
            d.refusal = choice.raw ? SaveRefusal::RawSize : SaveRefusal::UnknownKind;
            d.reason = choice.raw ? rawImageReason(width, height)
                                  : "The name says no kind of file; its extension must be one of " +
                                        writableExtensions() + ".";
            return d;
        }
    }
    if (!kindSupported(*d.kind)) {
        d.refusal = SaveRefusal::Unsupported;
        d.reason = cannotWrite(*d.kind);
        d.kind.reset();
        return d;
    }
    if (std::optional<std::string> mismatch = sizeMismatch(*d.kind, width, height)) {
        d.refusal = SaveRefusal::Size;
        d.reason = *mismatch;
    }
    return d;
}

// The font at `path` that a new font may take its mask from, when there is one that loads.
std::optional<TBitmap> fontAt(const fs::path& path, TImageKind fontKind)
{
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return std::nullopt;
    try {
        TBitmap font;
        loadImageFile(fontKind, path, font);
        return font;
    } catch (const Exception&) {
        return std::nullopt;
    }
}

} // namespace

OpenDecision decideOpen(const fs::path& path, std::optional<TImageKind> forced)
{
    std::error_code error;
    if (fs::is_directory(path, error))
        return {std::nullopt, OpenRefusal::Folder, "It is a folder, not a file."};
    return decideOpen(pathToUtf8(path), [&] { return probeFileSize(path); }, forced);
}

OpenDecision decideOpen(std::string_view name, const std::function<std::uint64_t()>& length,
                        std::optional<TImageKind> forced)
{
    if (forced) {
        if (!kindSupported(*forced))
            return {std::nullopt, OpenRefusal::Unsupported, cannotRead(*forced)};
        return {forced, OpenRefusal::None, {}};
    }
    std::uint64_t measured = 0;
    const KindChoice choice = kindForOpening(name, [&] { return measured = length(); });
    if (choice.kind && kindSupported(*choice.kind))
        return {choice.kind, OpenRefusal::None, {}};
    if (choice.raw)
        return {std::nullopt, OpenRefusal::RawLength,
                "Error opening the RAW file: wrong size. " + rawLengthReason(measured)};
    if (choice.kind)
        return {std::nullopt, OpenRefusal::Unsupported, cannotRead(*choice.kind)};
    return {std::nullopt, OpenRefusal::UnknownKind,
            "Vorlane cannot open this kind of file. It opens " + writableExtensions() + " files."};
}

SavePlan::SavePlan(const SaveSource& source, SaveTarget target) : source_(source), target_(std::move(target))
{
    const TBitmap& picture = *source_.picture;
    const KindDecision decided = decideKind(target_, source_.openedLength, picture.Width(), picture.Height());
    kind_ = decided.kind;
    rawName_ = decided.rawName;
    refusal_ = decided.refusal;
    refusalReason_ = decided.reason;
    if (refusal_ != SaveRefusal::None)
        return;
    const ImageKindInfo& info = imageKindInfo(*kind_);
    key_ = logoKeyForWriting(*kind_, source_.key, target_.key, pathToUtf8(target_.path.filename()));
    if (!info.masked)
        return;
    // The font being replaced lends its mask where the user says so, and shows which cells it drew.
    replacedFont_ = fontAt(target_.path, *kind_);
    // A picture without alpha that means something gets the font's mask from its colours, which
    // loses every opaque black pixel; a font named for it, or the font being replaced, can lend its
    // mask instead.
    if (target_.maskFrom) {
        mask_ = MaskSource::GivenFont;
    } else if (fontMaskFromColours(source_.kind, picture)) {
        mask_ = MaskSource::Colours;
        if (target_.offerReplacedMask && replacedFont_)
            question_ = SaveQuestion{
                "\"" + displayName(target_.path) +
                    "\" is about to be replaced. The picture has no alpha, so the new font's mask would be made "
                    "from its colours: every black pixel, black outlines included, would be transparent in the "
                    "game, and every other pixel drawn.\n\nKeep the mask of the font being replaced?",
                true};
    }
}

SavePlan::~SavePlan() = default;

void SavePlan::answer(bool yes)
{
    if (!question_)
        return;
    if (yes)
        mask_ = MaskSource::ReplacedFont;
    // Answered: the user knows where the mask comes from.
    question_.reset();
    replacedFontAsked_ = true;
}

void SavePlan::reserve()
{
    if (refusal_ != SaveRefusal::None || writer_)
        return;
    writer_ = std::make_unique<ImageFileWriter>(*kind_, target_.path, *source_.picture);
}

void SavePlan::write(const ProgressCallback& progress, SafeWriteBatch* batch)
{
    if (refusal_ != SaveRefusal::None)
        throw EInvalidOperation(refusalReason_);
    // Whatever refuses the target does so before the picture is touched.
    if (!batch)
        reserve();
    const ImageKindInfo& info = imageKindInfo(*kind_);
    TBitmap* out = source_.picture;
    std::optional<TBitmap> copy;
    inStep(FileStep::Encoding, *kind_, target_.path, [&] {
        if (info.keyed) {
            // Every logo is made from the picture as opened, under its own key, so a row of saves
            // gives each file what saving the opened picture alone would.
            copy.emplace();
            copy->Assign(source_.opened ? *source_.opened : *source_.picture);
            keyAsLogo(*copy, source_.opened ? source_.openedKey : source_.key, key_);
            out = &*copy;
        } else if ((copy = keyedForWriting(*kind_, *out, source_.key, key_))) {
            out = &*copy;
        }
        if (takesAnyDepth(info) && target_.depth)
            out->SetBitDepth(*target_.depth);
        switch (mask_) {
        case MaskSource::GivenFont: transplantAlpha(*target_.maskFrom, *out); break;
        case MaskSource::ReplacedFont: transplantAlpha(*replacedFont_, *out); break;
        case MaskSource::Colours: setMaskFromColours(*out); break;
        case MaskSource::None: break;
        }
    });
    if (batch)
        saveImageFile(*kind_, target_.path, *out, progress, batch);
    else
        writer_->write(*out, progress);
    writer_.reset();
    if (mask_ == MaskSource::Colours && !replacedFontAsked_)
        notes_.push_back(maskFromColoursNote(displayName(target_.path)));
    if (info.masked)
        cellsNote_ = fontCellsNote(*out, replacedFont_ ? &*replacedFont_ : target_.maskFrom, displayName(target_.path));
    if (info.keyed)
        madeLogo_ = std::move(copy);
}

StreamedSave planStreamedSave(std::optional<LogoKey> carried, const RowSource& source,
                              const SaveTarget& target)
{
    StreamedSave streamed;
    const KindDecision decided = decideKind(target, source.fileLength, source.width, source.height);
    // A size the rows tell is refused as the whole path would; anything else is the whole path's.
    if (decided.refusal == SaveRefusal::Size) {
        streamed.refusal = decided.refusal;
        streamed.refusalReason = decided.reason;
        streamed.kind = decided.kind;
        return streamed;
    }
    if (!decided.kind)
        return streamed;
    const TImageKind kind = *decided.kind;
    const ImageKindInfo& info = imageKindInfo(kind);
    streamed.kind = kind;
    // A font's cells are looked at whole, and it is small.
    if (info.masked)
        return streamed;
    const LogoKey key = logoKeyForWriting(kind, carried, target.key, pathToUtf8(target.path.filename()));
    if (keyMayChangePixels(kind, source.format, carried, key))
        return streamed;
    streamed.rows = rowTargetFor(kind, source, takesAnyDepth(info) ? target.depth : std::nullopt);
    return streamed;
}

} // namespace vorlane
