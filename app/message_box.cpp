#include "app/message_box.h"

#include <QApplication>
#include <QMessageBox>

namespace vorlane {

std::function<void(const QString&)> InformationBoxHook;
std::function<bool(const QString&)> QuestionBoxHook;
std::function<void(const QString&)> ErrorBoxHook;

void showInformation(QWidget* parent, const QString& text)
{
    if (InformationBoxHook) {
        InformationBoxHook(text);
        return;
    }
    QMessageBox::information(parent, QApplication::applicationDisplayName(), text, QMessageBox::Ok);
}

bool askYesNo(QWidget* parent, const QString& text)
{
    if (QuestionBoxHook)
        return QuestionBoxHook(text);
    return QMessageBox::question(parent, QApplication::applicationDisplayName(), text,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void showError(QWidget* parent, const QString& text)
{
    if (ErrorBoxHook) {
        ErrorBoxHook(text);
        return;
    }
    QMessageBox::critical(parent, QApplication::applicationDisplayName(), text, QMessageBox::Ok);
}

} // namespace vorlane
