#include "app/file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <utility>

#include "image/kinds/rules.h"
#include "app/message_box.h"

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

// The 1-based entry of a filter as the dialog gives it, which may leave its patterns out; 0 for none.
int entryOf(const QStringList& filters, const QString& shown)
{
    for (qsizetype i = 0; i < filters.size(); ++i)
        if (filters[i] == shown || filters[i].startsWith(shown + " ("))
            return static_cast<int>(i) + 1;
    return 0;
}

// The toolkit's dialog, answering with the file meant before it asks about replacing it, so the
// question concerns the file that will be written and No leaves the dialog open.
class SaveFileDialog : public QFileDialog {
public:
    SaveFileDialog(QWidget* owner, const QString& title, QStringList filters, QString defaultExt)
        : QFileDialog(owner, title), filters_(std::move(filters)), defaultExt_(std::move(defaultExt))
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
            const QString meant = meantSaveName(typed.first(), entryOf(filters_, selectedNameFilter()), defaultExt_);
            // Only an existing file differs from what the dialog makes of the name itself. The
            // dialog leaves the name field alone while it has the focus, so it gives it up first.
            if (meant != typed.first() && QFileInfo::exists(meant)) {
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
    QStringList filters_;
    QString defaultExt_;
};

} // namespace

QString sameNameButForCase(const QString& fileName, const QStringList& namesInFolder)
{
    if (namesInFolder.contains(fileName))
        return {};
    const qsizetype dot = fileName.lastIndexOf('.');
    const QString stem = dot < 0 ? fileName : fileName.left(dot);
    QStringList sorted = namesInFolder;
    sorted.sort();
    QString first;
    for (const QString& name : sorted) {
        if (name.compare(fileName, Qt::CaseInsensitive) != 0)
            continue;
        if (name.startsWith(stem) && name.size() == fileName.size())
            return name;
        if (first.isEmpty())
            first = name;
    }
    return first;
}

QString meantSaveName(const QString& typed, int filterIndex, const QString& defaultExt)
{
    if (typed.isEmpty() || QFileInfo(typed).isDir())
        return typed;
    const QString named = QString::fromStdString(
        withChosenExtension(typed.toStdString(), filterIndex, defaultExt.toStdString()));
    const QFileInfo info(named);
    if (named == typed || info.exists())
        return named;
    const QDir folder = info.dir();
    const QString existing = sameNameButForCase(
        info.fileName(), folder.entryList(QDir::Files | QDir::Hidden | QDir::System));
    return existing.isEmpty() ? named : folder.filePath(existing);
}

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
    const QString presetName = FileName;
    const int presetIndex = FilterIndex;
    if (!(OnExecute ? OnExecute(*this) : runSystemDialog()))
        return false;
    if (!saving_)
        return true;
    // A name that comes back as typed (a dialog that adds no extension, or a test playing the
    // user) becomes the file meant here; the dialog has not asked about that one.
    const QString meant = meantSaveName(FileName, FilterIndex, DefaultExt);
    if (meant == FileName)
        return true;
    if ((Options & ofOverwritePrompt) && QFileInfo::exists(meant) &&
        !askYesNo(owner_, QString("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(meant).fileName()))) {
        FileName = presetName;
        FilterIndex = presetIndex;
        return false;
    }
    FileName = meant;
    return true;
}

bool TFileDialog::runSystemDialog()
{
    const QStringList filters = qtNameFilters(Filter, systemDialogPatternCase());
    SaveFileDialog dialog(owner_, Title, filters, DefaultExt);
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
            dialog.setDefaultSuffix(suffixForEntry(entryOf(filters, shown), DefaultExt));
        });
    if (!FileName.isEmpty())
        dialog.selectFile(FileName);

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    FileName = dialog.selectedFiles().first();
    if (const int entry = entryOf(filters, dialog.selectedNameFilter()))
        FilterIndex = entry;
    return true;
}

} // namespace vorlane
