// Runs a built program with its standard input empty and its output and errors caught in files,
// for end-to-end tests. The one place the tests differ between systems.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <chrono>
#include <functional>
#include <thread>
extern char** environ;
#endif

#include "tests/support/test_files.h"

namespace test {

struct ProgramRun {
    int status = -1;  // -1 when the program did not exit normally (a crash)
    std::string out;
    std::string err;
};

#ifdef _WIN32

inline std::wstring wide(const std::string& text)
{
    const std::filesystem::path path = fromUtf8(text);
    return path.wstring();
}

// Quotes an argument as the C runtime's command-line parser reads it back.
inline std::wstring quoted(const std::wstring& arg)
{
    std::wstring result = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        result.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        result += c;
    }
    result.append(backslashes * 2, L'\\');
    return result + L"\"";
}

// Runs the program in `workingFolder` (the test's own when empty), as a user runs it from a prompt.
inline ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::filesystem::path& scratch, const std::filesystem::path& workingFolder = {})
{
    const std::filesystem::path outFile = scratch / ".stdout", errFile = scratch / ".stderr";
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    HANDLE out = CreateFileW(outFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    HANDLE err = CreateFileW(errFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    std::wstring line = quoted(wide(program));
    for (const std::string& arg : args)
        line += L" " + quoted(wide(arg));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    ProgramRun result;
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup, &process)) {
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        // Windows reports a crash as an exception code, far above any exit status the tool gives.
        result.status = code < 256 ? int(code) : -1;
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(in);
    CloseHandle(out);
    CloseHandle(err);
    result.out = readText(outFile);
    result.err = readText(errFile);
    // The C runtime writes text mode line ends.
    for (std::string* text : {&result.out, &result.err})
        for (std::size_t at; (at = text->find("\r\n")) != std::string::npos;)
            text->erase(at, 1);
    std::filesystem::remove(outFile);
    std::filesystem::remove(errFile);
    return result;
}

#else

// Starts the program with standard input empty and its output and errors going to the files
// named; the process, or -1 when it cannot start.
inline pid_t spawnProgram(const std::string& program, const std::vector<std::string>& args, const char* outFile,
                          const char* errFile, const std::filesystem::path& workingFolder = {})
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// Runs the program in `workingFolder` (the test's own when empty), as a user runs it from a prompt.
inline ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::filesystem::path& scratch, const std::filesystem::path& workingFolder = {})
{
    const std::string outFile = (scratch / ".stdout").string(), errFile = (scratch / ".stderr").string();
    const pid_t pid = spawnProgram(program, args, outFile.c_str(), errFile.c_str(), workingFolder);
    ProgramRun result;
    int wait = 0;
    if (pid > 0 && waitpid(pid, &wait, 0) == pid && WIFEXITED(wait))
        result.status = WEXITSTATUS(wait);
    result.out = readText(outFile);
    result.err = readText(errFile);
    std::filesystem::remove(outFile);
    std::filesystem::remove(errFile);
    return result;
}

// Starts the program, waits until `ready()` holds (checked every millisecond, for at most 30 s),
// sends the program `signal` and waits for it to end. Returns the signal that ended it, or 0 when
// it exited by itself.
inline int runAndSignalWhen(const std::string& program, const std::vector<std::string>& args,
                            const std::function<bool()>& ready, int signal)
{
    const pid_t pid = spawnProgram(program, args, "/dev/null", "/dev/null");
    if (pid < 0)
        return -1;
    int wait = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &wait, WNOHANG) == pid)
            return WIFSIGNALED(wait) ? WTERMSIG(wait) : 0;
        if (ready())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(pid, signal);
    waitpid(pid, &wait, 0);
    return WIFSIGNALED(wait) ? WTERMSIG(wait) : 0;
}

#endif

} // namespace test
