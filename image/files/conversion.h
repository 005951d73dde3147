// The decisions every front end takes on the way from a file to a picture and from a picture to a
// file, made once here: which kind a file is opened as (or why it is not), and what a save does
// before anything is written (the kind the target gets, the key and its translation, the depth,
// the font's mask, and any refusal). The desktop core, vorlane-convert and the thumbnail path call
// these; a front end only asks the user the plan's question and shows its notes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/core/bitmap.h"
#include "image/kinds/logo_key.h"
#include "image/kinds/registry.h"
#include "image/files/load_save.h"
#include "image/files/row_stream.h"

namespace vorlane {

// Why a file is not opened.
enum class OpenRefusal {
    None,
    Folder,       // a folder, not a file
    RawLength,    // ".raw" of neither RAW kind's length
    UnknownKind,  // a name of no kind
    Unsupported,  // a kind this build cannot read
};

// How a file is to be opened: its kind, or why not, with the reason in words (the sentence that
// follows the file's name in a message).
struct OpenDecision {
    std::optional<TImageKind> kind;
    OpenRefusal refusal = OpenRefusal::None;
    std::string reason;
};

// The kind the file is opened as: `forced` when given (a name that says nothing counts for
// nothing then), else the kind its name's extension says, a ".raw" by its length, which is asked of
// the file system only then (failing with EInOutError where it cannot be measured).
OpenDecision decideOpen(const std::filesystem::path& path, std::optional<TImageKind> forced = std::nullopt);
// The same for a file known only by its name and its length (a stream handed over with its name),
// the length asked only for a ".raw".
OpenDecision decideOpen(std::string_view name, const std::function<std::uint64_t()>& length,
                        std::optional<TImageKind> forced = std::nullopt);

// A picture on its way into a file, as the front end holds it.
struct SaveSource {
    TBitmap* picture = nullptr;                // the picture now; a game kind's save converts it in place
    TImageKind kind = ikBmp;                   // the kind of the file it came from
    std::optional<LogoKey> key{};              // the key it carries as a logo (none: no logo)
    // Logos are made from the picture as opened, under the key it carries, so one picture saved as
    // several logos gives each what its own key makes of it. Null: `picture` and `key`.
    const TBitmap* opened = nullptr;
    std::optional<LogoKey> openedKey{};
    std::optional<std::uint64_t> openedLength{};  // the file last opened, which decides a ".raw" name first
};

// Where it goes and what the user chose for it.
struct SaveTarget {
    std::filesystem::path path{};
    std::optional<TImageKind> kind{};       // this kind, whatever the name says (--kind)
    std::optional<TImageKind> chosen{};     // the save dialog's entry: decides between the kinds a name's
                                            // extension cannot tell apart (the RAW logo and sky)
    std::optional<LogoKey> key{};           // the key chosen (--key, the key menu); none: by name
    std::optional<TBitDepth> depth{};       // a depth for a kind that takes any (BMP, PNG)
    const TBitmap* maskFrom = nullptr;      // a font whose mask a font takes (--alpha-from)
    bool offerReplacedMask = false;         // a font being replaced may lend its mask, after a question
};

// Why a save is refused before anything is converted or written.
enum class SaveRefusal {
    None,
    UnknownKind,  // the name says no kind
    RawSize,      // a ".raw" name, and neither the file last opened nor the picture says which RAW
    Size,         // the picture does not fit the kind
    Unsupported,  // this build cannot write the kind
};

// Where a font's mask comes from.
enum class MaskSource {
    None,          // not a font, or the picture's own fourth byte is the mask
    Colours,       // black transparent, every other colour drawn
    ReplacedFont,  // the font being replaced, the user having said so
    GivenFont,     // a font named for it (--alpha-from)
};

// A question a save asks before it writes, and the answer that loses nothing.
struct SaveQuestion {
    std::string text;
    bool defaultYes = true;
};

// One save of a picture, decided before anything is touched: make it, look at refusal(), ask
// question() and answer() it, then write(). Refusals a target can make (not a regular file, not
// writable) come from reserve() or write() as the image layer's errors.
class SavePlan {
public:
    SavePlan(const SaveSource& source, SaveTarget target);
    ~SavePlan();
    SavePlan(const SavePlan&) = delete;
    SavePlan& operator=(const SavePlan&) = delete;

    SaveRefusal refusal() const { return refusal_; }
    // The reason, in words to follow the target's name.
    const std::string& refusalReason() const { return refusalReason_; }
    // The kind written, and whether it came from a ".raw" name (for the wording of a refusal).
    std::optional<TImageKind> kind() const { return kind_; }
    bool rawName() const { return rawName_; }
    LogoKey key() const { return key_; }
    MaskSource mask() const { return mask_; }

    const std::optional<SaveQuestion>& question() const { return question_; }
    // The user's answer to question(): yes keeps the font being replaced's mask.
    void answer(bool yes);

    // Makes the target's temporary file now, so a target that cannot be written is refused before
    // the user is asked anything or the picture is touched.
    void reserve();
    // Prepares the picture as decided and writes it through the safe save path, or stages it in
    // `batch`. A game kind written from the source picture leaves it converted to the kind's depth.
    void write(const ProgressCallback& progress = {}, SafeWriteBatch* batch = nullptr);

    // What to tell the user once the file is written ("the font's mask was made from colours...").
    const std::vector<std::string>& notes() const { return notes_; }
    // For a font: where its glyphs will not draw as the picture shows them (drawn pixels outside
    // every glyph cell, cells left empty that the font replaced or the font lending its mask drew).
    // Nothing is refused for it: the builder may mean it. Front ends say it beside the file.
    const std::optional<std::string>& cellsNote() const { return cellsNote_; }
    // The logo a save made from the picture as opened (what the picture shown now is), if it made one.
    std::optional<TBitmap> takeMadeLogo() { return std::move(madeLogo_); }

private:
    SaveSource source_;
    SaveTarget target_;
    SaveRefusal refusal_ = SaveRefusal::None;
    std::string refusalReason_;
    std::optional<TImageKind> kind_;
    bool rawName_ = false;
    LogoKey key_ = LogoKey::None;
    MaskSource mask_ = MaskSource::None;
    std::optional<TBitmap> replacedFont_;
    std::optional<SaveQuestion> question_;
    bool replacedFontAsked_ = false;
    std::unique_ptr<ImageFileWriter> writer_;
    std::vector<std::string> notes_;
    std::optional<std::string> cellsNote_;
    std::optional<TBitmap> madeLogo_;
};

// A conversion whose input lies in rows (`source`, from openRowSource) that can move its rows to the
// target a block at a time, with no whole picture held: the kind to write and the rows' form, where
// the plan for the whole picture would change no pixel beyond the kind's own conversion. Nothing
// where the whole path must decide (a key or a mask to work out, a font, whose glyph cells are
// looked at whole); a refusal the rows' size can tell comes back as the plan's would.
struct StreamedSave {
    SaveRefusal refusal = SaveRefusal::None;
    std::string refusalReason;
    std::optional<TImageKind> kind;
    std::optional<RowTarget> rows;        // none: take the whole path
};
StreamedSave planStreamedSave(std::optional<LogoKey> carried, const RowSource& source,
                              const SaveTarget& target);

} // namespace vorlane
