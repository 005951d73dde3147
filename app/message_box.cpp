/*
 * Each box first looks at its hook. When the hook is set, it takes the text in place of the real
 * dialog, and for the question the hook's result is the answer.
 */
#include "app/message_box.h"

#include <QMessageBox>

namespace vorlane {

const char* const kMessageTitle = "Vorlane";

std::function<void(const QString&)> InformationBoxHook;
std::function<bool(const QString&)> QuestionBoxHook;
std::function<void(const QString&)> ErrorBoxHook;

void showInformation(QWidget* parent, const QString& text)
{
    if (InformationBoxHook) {
        InformationBoxHook(text);
        return;
    }
    QMessageBox::information(parent, kMessageTitle, text, QMessageBox::Ok);
}

bool askYesNo(QWidget* parent, const QString& text)
{
    if (QuestionBoxHook)
        return QuestionBoxHook(text);
    // No is the default button; only Yes returns true.
    return QMessageBox::question(parent, kMessageTitle, text,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void showError(QWidget* parent, const QString& text)
{
    if (ErrorBoxHook) {
        ErrorBoxHook(text);
        return;
    }
    QMessageBox::critical(parent, kMessageTitle, text, QMessageBox::Ok);
}

} // namespace vorlane
