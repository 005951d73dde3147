// The program's message boxes. Each can be replaced, so tests read the text and play the answer.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace vorlane {

// The caption of every message box.
extern const char* const kMessageTitle;

// An information box with a single OK button; returns once the user has closed it.
void showInformation(QWidget* parent, const QString& text);
// A question with Yes and No; true for Yes.
bool askYesNo(QWidget* parent, const QString& text);
// The box that shows an error no command caught.
void showError(QWidget* parent, const QString& text);

// Set to take the place of the real boxes; empty restores them.
extern std::function<void(const QString& text)> InformationBoxHook;
extern std::function<bool(const QString& text)> QuestionBoxHook;
extern std::function<void(const QString& text)> ErrorBoxHook;

} // namespace vorlane
