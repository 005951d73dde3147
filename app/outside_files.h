// Files handed to the program from outside its Open dialog: named on the command line or dropped
// on the main window.
#pragma once

#include <QString>
#include <QStringList>

class QMimeData;

namespace vorlane {

// The file to open at start from the program's arguments, with the program's name first and the
// toolkit's own options already taken out: the first argument that is not an option ("--" ends
// the options), as an absolute name. Empty when there is none.
QString startupFile(const QStringList& arguments);

// The first local file among dropped data; empty when it holds none.
QString droppedFile(const QMimeData* data);

} // namespace vorlane
