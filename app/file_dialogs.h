// The system's open and save dialogs, through Qt, for the dialogs the core describes.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace vorlane {

class TFileDialog;
struct FilterList;

// Shows the toolkit's dialog for `dialog` (title, filter list, selected entry, preset name,
// options), modal over `owner`. True when the user confirmed a name, which is then in
// dialog.FileName (in the system's own form, native separators) with the entry last selected in
// dialog.FilterIndex; a save answers with the name as typed, which the core settles
// (settleSaveName). On cancel nothing changes.
bool runFileDialog(QWidget* owner, TFileDialog& dialog);

// Whether the dialog in use tells letter case apart when it matches a pattern.
enum class PatternCase { Sensitive, Insensitive };

// The filter list as name filters for the toolkit's dialog, one per entry, keeping each
// entry's description. A dialog that matches with regard to case gets patterns that match
// either case ("*.[bB][mM][pP]"); one that ignores case gets the plain patterns ("*.BMP").
QStringList qtNameFilters(const FilterList& filter, PatternCase patternCase);

// How the file dialog used on this platform matches patterns.
PatternCase systemDialogPatternCase();

} // namespace vorlane
