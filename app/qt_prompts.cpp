/*
 * Implements the core's user prompts with Qt's file dialog and message boxes, each parented to the
 * owner widget and captioned with the layout's message title. Yes/No questions map the core's
 * default answer to the box's default button. choose builds a box from the core's button texts and
 * maps the clicked button back to its index in that list.
 */
#include "app/qt_prompts.h"

#include <QMessageBox>
#include <QPushButton>
#include <QString>

#include <algorithm>
#include <vector>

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
    // Any result other than Yes counts as No.
    return answer == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

int QtPrompts::choose(const Choice& choice)
{
    QMessageBox box(QMessageBox::Question, layout::kMessageTitle, text(choice.text), QMessageBox::NoButton, owner_);
    std::vector<QAbstractButton*> buttons;
    for (std::size_t i = 0; i < choice.buttons.size(); ++i) {
        const int index = int(i);
        // The roles only place the buttons as the platform places such buttons; the texts are the core's.
        const QMessageBox::ButtonRole role = index == choice.cancelButton    ? QMessageBox::RejectRole
                                             : index == choice.defaultButton ? QMessageBox::AcceptRole
                                                                             : QMessageBox::DestructiveRole;
        buttons.push_back(box.addButton(text(choice.buttons[i]), role));
    }
    // An index outside the list, such as -1, leaves the box without that default or escape button.
    if (choice.defaultButton >= 0 && std::size_t(choice.defaultButton) < buttons.size())
        box.setDefaultButton(qobject_cast<QPushButton*>(buttons[std::size_t(choice.defaultButton)]));
    if (choice.cancelButton >= 0 && std::size_t(choice.cancelButton) < buttons.size())
        box.setEscapeButton(buttons[std::size_t(choice.cancelButton)]);
    box.exec();
    const auto pressed = std::find(buttons.begin(), buttons.end(), box.clickedButton());
    // When the clicked button is none of the list's, for instance when the box closes without one,
    // cancelButton is returned as it stands, even if it names no button.
    return pressed == buttons.end() ? choice.cancelButton : int(pressed - buttons.begin());
}

void QtPrompts::showError(const std::string& message)
{
    QMessageBox::critical(owner_, layout::kMessageTitle, text(message), QMessageBox::Ok);
}

} // namespace vorlane
