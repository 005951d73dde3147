#include "app/file_dialogs.h"

#include <QDir>
#include <QFileDialog>

#include "desktop/file_dialogs.h"

namespace vorlane {

namespace {

// "*.BMP" -> "*.[bB][mM][pP]": the file systems we run on mostly tell letter case apart, while
// the game's files come in either case.
QString caseFreePattern(const QString& pattern)
{
    QString out;
    for (const QChar c : pattern) {
        if (c.isLetter() && c.toLower() != c.toUpper())
            out += QString("[%1%2]").arg(c.toLower(), c.toUpper());
        else
            out += c;
    }
    return out;
}

// The 1-based entry of a filter as the dialog gives it, which may leave its patterns out; 0 for none.
int entryOf(const QStringList& filters, const QString& shown)
{
    for (qsizetype i = 0; i < filters.size(); ++i)
        if (filters[i] == shown || filters[i].startsWith(shown + " ("))
            return static_cast<int>(i) + 1;
    return 0;
}

QString native(const QString& name)
{
    return QDir::toNativeSeparators(name);
}

} // namespace

PatternCase systemDialogPatternCase()
{
    // The Windows and macOS dialogs ignore letter case and know only "*" and "?".
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return PatternCase::Insensitive;
#else
    return PatternCase::Sensitive;
#endif
}

QStringList qtNameFilters(const FilterList& filter, PatternCase patternCase)
{
    QStringList filters;
    for (const FilterEntry& entry : filter.entries) {
        QStringList patterns;
        for (const std::string& pattern : entry.patterns)
            patterns << (patternCase == PatternCase::Sensitive ? caseFreePattern(QString::fromStdString(pattern))
                                                                : QString::fromStdString(pattern));
        filters << QString("%1 (%2)").arg(QString::fromStdString(entry.description), patterns.join(' '));
    }
    return filters;
}

bool runFileDialog(QWidget* owner, TFileDialog& request)
{
    const bool saving = request.purpose() == DialogPurpose::Save;
    const QStringList filters = qtNameFilters(request.Filter, systemDialogPatternCase());
    QFileDialog dialog(owner, QString::fromStdString(request.Title));
    dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(!saving && (request.Options & ofFileMustExist) ? QFileDialog::ExistingFile
                                                                   : QFileDialog::AnyFile);
    // The descriptions already name their patterns; the case-free patterns stay out of sight.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    // A save comes back as typed, bare names too: the core settles the file it stands for and asks
    // about replacing that one (settleSaveName), as in every front end.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setNameFilters(filters);
    if (request.FilterIndex >= 1 && request.FilterIndex <= filters.size())
        dialog.selectNameFilter(filters[request.FilterIndex - 1]);
    if (!saving)
        dialog.setDefaultSuffix(QString::fromStdString(request.DefaultExt));
    if (!request.FileName.empty())
        dialog.selectFile(QString::fromStdString(request.FileName));

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    request.FileName = native(dialog.selectedFiles().first()).toStdString();
    if (const int entry = entryOf(filters, dialog.selectedNameFilter()))
        request.FilterIndex = entry;
    return true;
}

} // namespace vorlane
