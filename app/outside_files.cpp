#include "app/outside_files.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace vorlane {

QString startupFile(const QStringList& arguments)
{
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument.isEmpty() || (!optionsEnded && argument.startsWith('-')))
            continue;
        // The Open dialog hands over full names; a name relative to the start folder becomes one.
        return QFileInfo(argument).absoluteFilePath();
    }
    return {};
}

QString droppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            return url.toLocalFile();
    return {};
}

} // namespace vorlane
