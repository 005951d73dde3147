#include "app/file_dialogs.h"

#include <QFileDialog>

#include "image/kind_rules.h"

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

// The suffix a name typed without one takes: the chosen entry's, as the save command's own rule
// gives it, so the dialog's overwrite prompt asks about the file that will be written.
QString suffixForEntry(int filterIndex, const QString& defaultExt)
{
    const std::string named = withChosenExtension("x", filterIndex, defaultExt.toStdString());
    return QString::fromStdString(named).mid(2);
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

QStringList qtNameFilters(const QString& filter, PatternCase patternCase)
{
    const QStringList parts = filter.split('|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(';', Qt::SkipEmptyParts))
            patterns << (patternCase == PatternCase::Sensitive ? caseFreePattern(pattern.trimmed())
                                                                : pattern.trimmed());
        filters << QString("%1 (%2)").arg(parts[i], patterns.join(' '));
    }
    return filters;
}

bool TFileDialog::Execute()
{
    if (OnExecute)
        return OnExecute(*this);

    QFileDialog dialog(owner_, Title);
    const QStringList filters = qtNameFilters(Filter, systemDialogPatternCase());
    dialog.setAcceptMode(saving_ ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(!saving_ && (Options & ofFileMustExist) ? QFileDialog::ExistingFile
                                                                : QFileDialog::AnyFile);
    // The descriptions already name their patterns; the case-free patterns stay out of sight.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(Options & ofOverwritePrompt));
    dialog.setNameFilters(filters);
    if (FilterIndex >= 1 && FilterIndex <= filters.size())
        dialog.selectNameFilter(filters[FilterIndex - 1]);
    dialog.setDefaultSuffix(saving_ ? suffixForEntry(FilterIndex, DefaultExt) : DefaultExt);
    if (saving_)
        // The signal carries the entry as shown, which may leave its patterns out.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& shown) {
            int chosen = 0;
            for (qsizetype i = 0; i < filters.size() && chosen == 0; ++i)
                if (filters[i] == shown || filters[i].startsWith(shown + " ("))
                    chosen = static_cast<int>(i) + 1;
            dialog.setDefaultSuffix(suffixForEntry(chosen, DefaultExt));
        });
    if (!FileName.isEmpty())
        dialog.selectFile(FileName);

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    FileName = dialog.selectedFiles().first();
    const qsizetype index = filters.indexOf(dialog.selectedNameFilter());
    if (index >= 0)
        FilterIndex = static_cast<int>(index) + 1;
    return true;
}

} // namespace vorlane
