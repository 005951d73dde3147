#include "app/file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <utility>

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

// The suffix a name typed without one takes under an entry, as the core's rule gives it, so the
// dialog's overwrite prompt asks about the file that will be written.
QString suffixForEntry(const TFileDialog& dialog, int filterIndex)
{
    return QString::fromStdString(extensionForEntry(dialog.Filter, filterIndex, dialog.DefaultExt)).mid(1);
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

// The toolkit's dialog, answering with the file meant before it asks about replacing it, so the
// question concerns the file that will be written and No leaves the dialog open.
class SaveFileDialog : public QFileDialog {
public:
    SaveFileDialog(QWidget* owner, const TFileDialog& request, QStringList filters)
        : QFileDialog(owner, QString::fromStdString(request.Title)), request_(request), filters_(std::move(filters))
    {
    }

    void accept() override
    {
        if (acceptMode() != AcceptSave) {
            QFileDialog::accept();
            return;
        }
        // The names as typed, before the dialog adds its suffix.
        const QString suffix = defaultSuffix();
        setDefaultSuffix(QString());
        const QStringList typed = selectedFiles();
        setDefaultSuffix(suffix);
        if (typed.size() == 1) {
            const QString meant = QString::fromStdString(meantSaveName(
                native(typed.first()).toStdString(), request_.Filter, entryOf(filters_, selectedNameFilter()),
                request_.DefaultExt));
            // Only an existing file differs from what the dialog makes of the name itself. The
            // dialog leaves the name field alone while it has the focus, so it gives it up first.
            if (meant != native(typed.first()) && QFileInfo::exists(meant)) {
                QWidget* typing = focusWidget();
                if (typing)
                    typing->clearFocus();
                selectFile(meant);
                if (typing)
                    typing->setFocus();
            }
        }
        QFileDialog::accept();
    }

private:
    const TFileDialog& request_;
    QStringList filters_;
};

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
    QStringList filters;
    for (const FilterEntry& entry : filterEntries(filter.toStdString())) {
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
    const QStringList filters = qtNameFilters(QString::fromStdString(request.Filter), systemDialogPatternCase());
    SaveFileDialog dialog(owner, request, filters);
    dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(!saving && (request.Options & ofFileMustExist) ? QFileDialog::ExistingFile
                                                                   : QFileDialog::AnyFile);
    // The descriptions already name their patterns; the case-free patterns stay out of sight.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(request.Options & ofOverwritePrompt));
    dialog.setNameFilters(filters);
    if (request.FilterIndex >= 1 && request.FilterIndex <= filters.size())
        dialog.selectNameFilter(filters[request.FilterIndex - 1]);
    dialog.setDefaultSuffix(saving ? suffixForEntry(request, request.FilterIndex)
                                   : QString::fromStdString(request.DefaultExt));
    if (saving)
        // The signal carries the entry as shown, which may leave its patterns out.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& shown) {
            dialog.setDefaultSuffix(suffixForEntry(request, entryOf(filters, shown)));
        });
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
