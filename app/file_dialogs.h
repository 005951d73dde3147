// The open and save dialogs as the commands see them: a name, a 1-based filter index and Execute.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace vorlane {

enum TOpenOption : unsigned {
    ofFileMustExist = 1u << 0,
    ofOverwritePrompt = 1u << 1,
    ofHideReadOnly = 1u << 2,
    ofEnableSizing = 1u << 3,
};

class TFileDialog {
public:
    virtual ~TFileDialog() = default;

    QString Title;
    QString Filter;       // "Description|*.A;*.B|Description|*.C" as the kinds table gives it
    QString DefaultExt;   // appended, after a dot, to a name typed without an extension
    unsigned Options = ofHideReadOnly | ofEnableSizing;
    QString FileName;
    int FilterIndex = 1;  // 1-based entry of Filter

    // Shows the dialog modally; true when the user confirmed a name, which is then in FileName,
    // with the filter entry last selected in FilterIndex. On cancel nothing changes. The save
    // dialog answers with the file meant (meantSaveName), having asked before replacing it.
    bool Execute();

    // Takes the place of the system dialog when set; tests play the user's answer with it, as
    // typed: what the save dialog makes of a typed name still applies.
    std::function<bool(TFileDialog&)> OnExecute;

protected:
    explicit TFileDialog(QWidget* owner, bool saving) : owner_(owner), saving_(saving) {}

private:
    bool runSystemDialog();

    QWidget* owner_;
    bool saving_;
};

class TOpenDialog : public TFileDialog {
public:
    explicit TOpenDialog(QWidget* owner) : TFileDialog(owner, false) {}
};

class TSaveDialog : public TFileDialog {
public:
    explicit TSaveDialog(QWidget* owner) : TFileDialog(owner, true)
    {
        Options = ofOverwritePrompt | ofHideReadOnly | ofEnableSizing;
    }
};

// The file in a folder of `namesInFolder` that `fileName` names but for letter case, when no file
// has exactly that name: one that differs only in its extension's case first, then the first in
// name order. Empty when there is none, or when `fileName` itself is there.
QString sameNameButForCase(const QString& fileName, const QStringList& namesInFolder);

// The file a name typed into the save dialog stands for. A name without an extension takes the
// chosen entry's (the default extension under entry 1); and where that makes a name that only
// letter case tells from an existing file's, as the game's UKLOGO.PAK is from UKLOGO.pak, the
// existing file is meant. A name with an extension, and a folder, stay as typed.
QString meantSaveName(const QString& typed, int filterIndex, const QString& defaultExt);

// Whether the dialog in use tells letter case apart when it matches a pattern.
enum class PatternCase { Sensitive, Insensitive };

// The filter string as name filters for the toolkit's dialog, one per entry, keeping each
// entry's description. A dialog that matches with regard to case gets patterns that match
// either case ("*.[bB][mM][pP]"); one that ignores case gets the plain patterns ("*.BMP").
QStringList qtNameFilters(const QString& filter, PatternCase patternCase);

// How the file dialog used on this platform matches patterns.
PatternCase systemDialogPatternCase();

} // namespace vorlane
