// The two small interfaces between the desktop core and a front end: what a command asks of the
// user, and what it tells the window. Each front end implements both with its own dialogs, message
// boxes and widgets; the tests implement them with fakes.
#pragma once

#include <string>
#include <vector>

namespace vorlane {

class TFileDialog;

enum class Answer { Yes, No };

// A question answered with buttons of its own, in the order given: `defaultButton` is the one
// Enter presses, `cancelButton` the one Escape and the box's close button stand for. Both front
// ends show these texts as they are.
struct Choice {
    std::string text;
    std::vector<std::string> buttons;
    int defaultButton = 0;
    int cancelButton = 0;
};

// What a command asks of the user. Every call is modal: it returns once the user has answered.
class UserPrompts {
public:
    virtual ~UserPrompts() = default;

    // Shows the system's open or save dialog as `dialog` describes it (title, filter list, selected
    // entry, preset name, options). True when the user confirmed a name: then `dialog.FileName`
    // holds it as chosen or typed (a typed bare name with the chosen entry's extension where the
    // dialog adds one) and `dialog.FilterIndex` the entry last selected. On cancel nothing changes.
    virtual bool chooseFile(TFileDialog& dialog) = 0;
    // An information box with a single OK button.
    virtual void inform(const std::string& text) = 0;
    // A question with Yes and No; `defaultAnswer` is the button Enter presses.
    virtual Answer ask(const std::string& text, Answer defaultAnswer) = 0;
    // A question with the choice's own buttons; the index of the button pressed.
    virtual int choose(const Choice& choice) = 0;
    // The box that shows why a command failed, with a single OK button.
    virtual void showError(const std::string& text) = 0;
};

// How the picture shown changed.
enum class PictureChange {
    Loaded,     // a new picture, opened from a file: the view starts anew
    Edited,     // the same picture with some pixels changed (a screen replaced)
    Converted,  // the same picture in another form (a save converted it)
};

// What a command tells the window. The commands block the event loop while they run, so whatever
// must show meanwhile is painted at once.
class WindowSink {
public:
    virtual ~WindowSink() = default;

    // Paints the whole window now.
    virtual void refresh() = 0;
    // Paints the image area now.
    virtual void repaintImage() = 0;
    // Sets the gauge, which paints a changed value at once.
    virtual void progress(int percent) = 0;
    // The picture, or what is known of it, has changed: the image area is sized and drawn anew.
    virtual void pictureChanged(PictureChange change) = 0;
    // Fits the window to the image and centres it (ResizeNRecenter).
    virtual void fitWindow() = 0;
    // The status bar, the key panel or the view panel has something new to show.
    virtual void statusChanged() = 0;
};

} // namespace vorlane
