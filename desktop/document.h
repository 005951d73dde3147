// The document: the one picture the program holds, the file it came from, the state the commands
// keep between runs, the logo key, and every status text the window shows of them. It belongs to
// no window; a front end shows it.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "image/core/bitmap.h"
#include "image/kinds/font_cells.h"
#include "image/kinds/logo_key.h"
#include "image/kinds/registry.h"
#include "image/files/load_save.h"

namespace vorlane {

// The file the picture shown was last read from or written to, and what reading it learnt.
struct ShownFile {
    TImageKind kind{};
    std::string name;   // as the user gave it, UTF-8
    LoadedFile file;
    std::string facts;  // "logo PAK, 512 x 256, 24-bit, 2126 bytes"
};

// An entry of the logo key's menu: by name (none), or a key chosen.
struct KeyMenuEntry {
    std::optional<LogoKey> key;
    const char* text;
};
// "By name (LOGO512 magenta, any other black)", "Black (TR4, TRLE)", "Magenta (TR5, LOGO512)",
// "None (colours as they are)".
const std::array<KeyMenuEntry, 4>& keyMenuEntries();
inline constexpr const char* kKeyMenuTitle = "Logo key";

// What the logo key's panel in the status bar shows.
struct KeyPanel {
    bool visible = false;
    std::string text;     // "Key: black", "Key: by name"
    std::string toolTip;
    std::optional<LogoKey> checked;  // the menu's checked entry; none: "by name"
    bool operator==(const KeyPanel&) const = default;
};

class Document {
public:
    Document() = default;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // The one picture (the WorkingBitmap): empty (0 x 0) until a file is opened.
    TBitmap& WorkingBitmap() { return picture_; }
    const TBitmap& WorkingBitmap() const { return picture_; }

    // The state the commands keep between runs, as the main window's fields hold it: names in UTF-8
    // as the front end gives them, empty at start.
    std::string FCurrentFile;                            // the file last chosen to open
    std::array<std::string, kImageKindCount> FLoadPath;  // the name last handed to each kind's loader
    std::string FLastSaveName;                           // the name the save dialog presets from
    std::array<std::string, kImageKindCount> FSavePath;  // the name last handed to each kind's writer

    // What the last load lacked of its image, for the status bar; reset when another file is chosen.
    std::optional<Shortfall> loadShortfall;
    // What the last save found worth saying of the file it wrote (a font's glyphs outside their
    // cells), for the status bar; reset when another file is opened or saved.
    std::optional<std::string> saveNote;

    const std::optional<ShownFile>& shownFile() const { return shownFile_; }

    // The logo key. The key the picture shown carries as a logo (none: it is no logo).
    std::optional<LogoKey> logoKey() const { return shownKey_; }
    // The key the user chose in the menu, which logos are written with; none: each logo takes its
    // name's key.
    std::optional<LogoKey> chosenKey() const { return chosenKey_; }
    // The picture and key every logo is written from: the picture as opened, with the key it
    // carries, even after a save has converted the one shown. So several logos saved in a row are
    // each what their own key makes of the picture, never what an earlier save left.
    const TBitmap& keySource() const { return source_ ? *source_ : picture_; }
    std::optional<LogoKey> keySourceKey() const { return sourceKey_; }

    // Whether Vorlane itself changed the picture (a screen replaced) since it was opened or saved;
    // `changeNote` says what.
    bool modified() const { return modified_; }
    const std::string& changeNote() const { return changeNote_; }

    // Whether the picture's fourth byte is the game's mask whatever its values (a font's).
    bool gameAlpha() const;
    // Whether the picture has alpha worth showing: the game's, or alpha that means something.
    bool alphaMeans() const;
    // The picture as plain 32-bit pixels, for its alpha, when it keeps alpha at all: itself, or a
    // copy made once when its alpha lies in bit fields. Null without alpha.
    const TBitmap* alphaSource() const;
    // What of the picture lies in the font's glyph cells, when it has the font's size, and which
    // of its pixels count as drawn: a font's own mask, or the mask writing it as a font would give.
    const FontCellSurvey* fontCells() const;
    FontMaskFrom fontMaskFrom() const;

    // The status bar's first panel: the current file's name, what the picture from it lacks, and
    // whether a change is not saved; and what follows the name alone.
    std::string pathStatus() const { return FCurrentFile + pathNote(); }
    std::string pathNote() const;
    // The view panel's description of the picture's file, and its tooltip's longer one.
    std::string facts() const;
    std::string fileInfo() const;
    KeyPanel keyPanel() const;

    // What the commands tell the document.
    // A picture was loaded into WorkingBitmap from `file` as `kind`, named `name`.
    void loaded(TImageKind kind, LoadedFile file, const std::string& name);
    // The picture shown was written whole as `kind`, to the file `name` of `length` bytes beginning with
    // `head`; a logo under `key`. A game kind's file is what the picture now is; a BMP or PNG
    // leaves it what it was. Either way its changes are saved.
    void saved(TImageKind kind, const std::string& name, std::uint64_t length, std::vector<std::uint8_t> head,
               LogoKey key);
    // A logo was written from the key source: the picture shown becomes `logo`, carrying `key`.
    void showLogo(TBitmap logo, LogoKey key);
    // The user chose a key in the menu (none: by name).
    void chooseKey(std::optional<LogoKey> key);
    // Vorlane changed some pixels of the picture.
    void edited(std::string note);
    // The picture's pixels or form changed some other way: what was worked out of it is stale.
    void pictureChanged();

private:
    void forgetWorkedOut();

    TBitmap picture_;
    std::optional<ShownFile> shownFile_;
    std::optional<LogoKey> shownKey_;
    std::optional<LogoKey> chosenKey_;
    std::optional<LogoKey> openedKey_;  // the key the opened file's name gives
    std::unique_ptr<TBitmap> source_;
    std::optional<LogoKey> sourceKey_;
    bool modified_ = false;
    std::string changeNote_;
    // Worked out of the picture when first asked for after it changes.
    mutable std::optional<bool> alphaMeans_;
    mutable std::unique_ptr<TBitmap> alphaCopy_;
    struct WorkedOutCells {
        FontMaskFrom from;
        std::optional<FontCellSurvey> survey;
    };
    mutable std::optional<WorkedOutCells> cells_;
    const WorkedOutCells& cells() const;
};

} // namespace vorlane
