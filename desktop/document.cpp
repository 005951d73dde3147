#include "desktop/document.h"

#include <utility>

#include "image/kinds/font_mask.h"
#include "desktop/view_aids.h"

namespace vorlane {

const std::array<KeyMenuEntry, 4>& keyMenuEntries()
{
    static const std::array<KeyMenuEntry, 4> entries{{
        {std::nullopt, "By name (LOGO512 magenta, any other black)"},
        {LogoKey::Black, "Black (TR4, TRLE)"},
        {LogoKey::Magenta, "Magenta (TR5, LOGO512)"},
        {LogoKey::None, "None (colours as they are)"},
    }};
    return entries;
}

bool Document::gameAlpha() const
{
    return shownFile_ && imageKindInfo(shownFile_->kind).masked;
}

bool Document::alphaMeans() const
{
    if (picture_.Empty() || !carriesAlpha(picture_.Format()))
        return false;
    if (gameAlpha())
        return true;
    if (!alphaMeans_)
        alphaMeans_ = hasMeaningfulAlpha(picture_);
    return *alphaMeans_;
}

const TBitmap* Document::alphaSource() const
{
    if (picture_.Empty() || !carriesAlpha(picture_.Format()))
        return nullptr;
    if (picture_.BitDepth() == bd32Bit)
        return &picture_;
    // Alpha in bit fields: read from a copy converted by the bitmap's own rule, made once.
    if (!alphaCopy_) {
        alphaCopy_ = std::make_unique<TBitmap>();
        alphaCopy_->Assign(picture_);
        alphaCopy_->SetBitDepth(bd32Bit);
    }
    return alphaCopy_.get();
}

const Document::WorkedOutCells& Document::cells() const
{
    if (!cells_) {
        // Only a picture of the font's size has cells; no other is looked at.
        const ImageKindInfo& font = maskedKind();
        cells_ = WorkedOutCells{FontMaskFrom::FourthByte, std::nullopt};
        if (picture_.Width() == font.width && picture_.Height() == font.height) {
            if (!gameAlpha() && shownFile_ && fontMaskFromColours(shownFile_->kind, picture_))
                cells_->from = FontMaskFrom::Colours;
            cells_->survey = surveyFontCells(picture_, cells_->from);
        }
    }
    return *cells_;
}

const FontCellSurvey* Document::fontCells() const
{
    const std::optional<FontCellSurvey>& survey = cells().survey;
    return survey ? &*survey : nullptr;
}

FontMaskFrom Document::fontMaskFrom() const
{
    return cells().from;
}

std::string Document::pathNote() const
{
    std::string text;
    // A file that ends early is shown with the rest black; after its name, the panel says so.
    if (loadShortfall)
        text += " " + shortfallText(*loadShortfall);
    if (saveNote)
        text += " (saved " + *saveNote + ")";
    if (modified_)
        text += " (changed, not saved)";
    return text;
}

std::string Document::facts() const
{
    return shownFile_ ? shownFile_->facts : std::string();
}

std::string Document::fileInfo() const
{
    if (!shownFile_)
        return {};
    // What vorlane-convert's info says of the file, under the panel's short form.
    return shownFile_->facts + "\n" + describeImageFile(shownFile_->kind, shownFile_->file, picture_);
}

KeyPanel Document::keyPanel() const
{
    KeyPanel panel;
    // Only a picture of the logo's size can be saved as a logo, so only then is the key worth showing.
    panel.visible = shownKey_ || isLogoSize(picture_.Width(), picture_.Height());
    panel.checked = chosenKey_;
    if (shownKey_) {
        panel.text = std::string("Key: ") + logoKeyName(*shownKey_);
        panel.toolTip = "The colour the game leaves out of this logo. Saved as a logo, pixels under alpha "
                        "become this colour; saved as PNG, this colour becomes transparent. Click to change.";
    } else {
        panel.text = "Key: by name";
        panel.toolTip = "Saved as a logo, pixels under alpha become magenta in a file named LOGO512 (TR5) and "
                        "black in any other (TR4, TRLE). Click to choose the key.";
    }
    return panel;
}

void Document::loaded(TImageKind kind, LoadedFile file, const std::string& name)
{
    loadShortfall = file.shortfall;
    saveNote.reset();
    const std::string facts = fileFacts(kind, picture_, file.length);
    shownFile_ = ShownFile{kind, name, std::move(file), facts};
    // The picture shown now is a logo with the key of its file's name, or no logo at all.
    openedKey_ = carriedLogoKey(kind, name);
    shownKey_ = openedKey_;
    sourceKey_ = openedKey_;
    chosenKey_.reset();
    source_.reset();
    modified_ = false;
    changeNote_.clear();
    forgetWorkedOut();
}

void Document::saved(TImageKind kind, const std::string& name, std::uint64_t length, std::vector<std::uint8_t> head,
                     LogoKey key)
{
    // A game kind converted the picture to its own form: the picture is now what that file holds.
    // BMP and PNG write the picture as it is, which stays what it was.
    if (!takesAnyDepth(imageKindInfo(kind))) {
        LoadedFile file;
        file.length = length;
        file.head = std::move(head);
        const std::string facts = fileFacts(kind, picture_, length);
        shownFile_ = ShownFile{kind, name, std::move(file), facts};
    }
    if (usesLogoKey(kind))
        shownKey_ = key;
    modified_ = false;
    changeNote_.clear();
    forgetWorkedOut();
}

void Document::showLogo(TBitmap logo, LogoKey key)
{
    if (!source_) {
        source_ = std::make_unique<TBitmap>();
        source_->Assign(std::move(picture_));
    }
    picture_.Assign(std::move(logo));
    shownKey_ = key;
    forgetWorkedOut();
}

void Document::chooseKey(std::optional<LogoKey> key)
{
    chosenKey_ = key;
    if (!key) {
        // Each logo takes its name's key again; a picture no save has converted is again what
        // its own name says.
        if (!source_) {
            sourceKey_ = openedKey_;
            shownKey_ = openedKey_;
        }
        return;
    }
    if (source_) {
        // The picture shown is a logo a save made: it becomes the logo the chosen key makes.
        TBitmap logo;
        logo.Assign(*source_);
        keyAsLogo(logo, sourceKey_, *key);
        logo.SetBitDepth(bd24Bit);
        picture_.Assign(std::move(logo));
        forgetWorkedOut();
    } else {
        // The picture as opened: the key says what it is.
        sourceKey_ = key;
    }
    shownKey_ = key;
}

void Document::edited(std::string note)
{
    modified_ = true;
    changeNote_ = std::move(note);
    source_.reset();
    forgetWorkedOut();
}

void Document::pictureChanged()
{
    forgetWorkedOut();
}

void Document::forgetWorkedOut()
{
    alphaMeans_.reset();
    alphaCopy_.reset();
    cells_.reset();
}

} // namespace vorlane
