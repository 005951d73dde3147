// What the command benchmarks share: a headless application, the main window, test files in a
// scratch folder, and the process's memory figures.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/pictures.h"
#include "image/kinds/registry.h"
#include "desktop/file_dialogs.h"
#include "desktop/prompts.h"
#include "app/Help.h"
#include "app/Main.h"
#include "app/application.h"

namespace vorlane::bench {

using Bytes = std::vector<std::uint8_t>;

inline TApplication& app()
{
    static int argc = 1;
    static char name[] = "vorlane-bench";
    static char* argv[] = {name, nullptr};
    static TApplication* application = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return new TApplication(argc, argv);
    }();
    return *application;
}

inline QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    return dir;
}

inline QString writeFile(const QString& name, const Bytes& bytes)
{
    const QString path = scratch().filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    return path;
}

// A user who answers every dialog with `file` and every question with Yes, and reads nothing.
struct BenchPrompts : UserPrompts {
    std::string file;
    bool chooseFile(TFileDialog& dialog) override
    {
        dialog.FileName = file;
        return true;
    }
    void inform(const std::string&) override {}
    Answer ask(const std::string&, Answer) override { return Answer::Yes; }
    int choose(const Choice& choice) override { return choice.defaultButton; }
    void showError(const std::string&) override {}
};

// The main window as program start makes it, shown on the offscreen platform.
struct Window {
    Window()
    {
        app();
        form = std::make_unique<TMainForm>(&prompts);
        help = std::make_unique<TFormHelp>();
        MainForm = form.get();
        FormHelp = help.get();
        form->show();
        QCoreApplication::processEvents();
    }
    ~Window()
    {
        MainForm = nullptr;
        FormHelp = nullptr;
    }
    void open(const QString& file)
    {
        prompts.file = file.toStdString();
        form->btnOpenClick();
    }
    void save(const QString& file)
    {
        prompts.file = file.toStdString();
        form->btnSaveAsClick();
    }

    BenchPrompts prompts;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TFormHelp> help;
};

// Resident and peak resident size in bytes, from /proc/self/status; resetPeak starts a new peak.
inline std::uint64_t statusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string key;
    std::uint64_t kb = 0;
    while (status >> key) {
        if (key == field) {
            status >> kb;
            return kb * 1024;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}
inline bool resetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return bool(clear);
}

} // namespace vorlane::bench
