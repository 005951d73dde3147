// Fakes of the two interfaces between the desktop core and a front end: a user who plays scripted
// answers, and a window that records what it is told. The core's tests run on them; the front
// ends' tests answer their windows' questions with the same user.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "desktop/commands.h"
#include "desktop/file_dialogs.h"
#include "desktop/prompts.h"

namespace vorlane::test {

// The user: answers each dialog with the next name queued (none left, or an empty one: cancels),
// each question with `answer`, the close question with `closeAnswer`; records what was shown.
class FakePrompts : public UserPrompts {
public:
    struct Shown {
        std::string title;
        std::string fileName;
        int filterIndex;
    };
    struct Choice {
        std::string name;     // kEnter: the name the dialog was preset with, as Enter confirms it
        int filterIndex = 0;  // 0: the entry the dialog opened with
    };
    static inline const std::string kEnter = "<Enter>";
    std::vector<Choice> choices;
    std::vector<Shown> dialogs;
    std::vector<std::string> informations, questions, closeQuestions, choiceQuestions, errors;
    std::vector<Answer> questionDefaults;
    std::vector<vorlane::Choice> choicesShown;
    Answer answer = Answer::Yes;
    // Answers to the next questions, in order, before `answer` answers the rest.
    std::vector<Answer> answers;
    CloseAnswer closeAnswer = CloseAnswer::Cancel;
    // The button pressed in a choice other than the close question; none: its default.
    std::optional<int> choiceAnswer;

    bool chooseFile(TFileDialog& dialog) override
    {
        dialogs.push_back({dialog.Title, dialog.FileName, dialog.FilterIndex});
        if (choices.empty())
            return false;
        const Choice choice = choices.front();
        choices.erase(choices.begin());
        if (choice.name.empty())
            return false;
        if (choice.name != kEnter)
            dialog.FileName = choice.name;
        if (choice.filterIndex != 0)
            dialog.FilterIndex = choice.filterIndex;
        return true;
    }
    void inform(const std::string& text) override { informations.push_back(text); }
    Answer ask(const std::string& text, Answer defaultAnswer) override
    {
        questions.push_back(text);
        questionDefaults.push_back(defaultAnswer);
        if (!answers.empty()) {
            const Answer next = answers.front();
            answers.erase(answers.begin());
            return next;
        }
        return answer;
    }
    int choose(const vorlane::Choice& choice) override
    {
        choicesShown.push_back(choice);
        if (choice.buttons == closeQuestion("").buttons) {
            closeQuestions.push_back(choice.text);
            return int(closeAnswer);
        }
        choiceQuestions.push_back(choice.text);
        return choiceAnswer.value_or(choice.defaultButton);
    }
    void showError(const std::string& text) override { errors.push_back(text); }

    void clear()
    {
        dialogs.clear();
        informations.clear();
        questions.clear();
        questionDefaults.clear();
        closeQuestions.clear();
        choiceQuestions.clear();
        choicesShown.clear();
        errors.clear();
    }
};

// The window: what it was told, in order, and the gauge as a gauge shows it (a value set again is
// no change).
class FakeWindow : public WindowSink {
public:
    std::vector<int> gauge;
    int gaugeNow = 0;
    int refreshes = 0;
    int imageRepaints = 0;
    int fits = 0;
    int statusChanges = 0;
    std::vector<PictureChange> changes;

    void refresh() override { ++refreshes; }
    void repaintImage() override { ++imageRepaints; }
    void progress(int percent) override
    {
        percent = std::clamp(percent, 0, 100);
        if (percent != gaugeNow)
            gauge.push_back(percent);
        gaugeNow = percent;
    }
    void pictureChanged(PictureChange change) override { changes.push_back(change); }
    void fitWindow() override { ++fits; }
    void statusChanged() override { ++statusChanges; }

    void clear()
    {
        gauge.clear();
        refreshes = imageRepaints = fits = statusChanges = 0;
        changes.clear();
    }
};

} // namespace vorlane::test
