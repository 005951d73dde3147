#include "app/qt_prompts.h"

#include <QMessageBox>
#include <QString>

#include "desktop/layout.h"
#include "app/file_dialogs.h"

namespace vorlane {

namespace {

QString text(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

bool QtPrompts::chooseFile(TFileDialog& dialog)
{
    return runFileDialog(owner_, dialog);
}

void QtPrompts::inform(const std::string& message)
{
    QMessageBox::information(owner_, layout::kMessageTitle, text(message), QMessageBox::Ok);
}

Answer QtPrompts::ask(const std::string& question, Answer defaultAnswer)
{
    const QMessageBox::StandardButton answer =
        QMessageBox::question(owner_, layout::kMessageTitle, text(question), QMessageBox::Yes | QMessageBox::No,
                              defaultAnswer == Answer::Yes ? QMessageBox::Yes : QMessageBox::No);
    return answer == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

CloseAnswer QtPrompts::askSaveChanges(const std::string& question)
{
    switch (QMessageBox::question(owner_, layout::kMessageTitle, text(question),
                                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save)) {
    case QMessageBox::Save: return CloseAnswer::Save;
    case QMessageBox::Discard: return CloseAnswer::Discard;
    default: break;
    }
    return CloseAnswer::Cancel;
}

void QtPrompts::showError(const std::string& message)
{
    QMessageBox::critical(owner_, layout::kMessageTitle, text(message), QMessageBox::Ok);
}

} // namespace vorlane
