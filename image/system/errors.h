// The program's error classes. Every failure is one of these, carrying the message shown to the user.
#pragma once

#include <exception>
#include <string>

namespace vorlane {

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const noexcept { return message_; }
    // Lets a caller that knows what was being done put that in front of the reason and rethrow
    // the same exception.
    void SetMessage(std::string message) { message_ = std::move(message); }

private:
    std::string message_;
};

#define VORLANE_ERROR_CLASS(Name, Base)                       \
    class Name : public Base {                                \
    public:                                                   \
        using Base::Base;                                     \
    }

VORLANE_ERROR_CLASS(EInvalidGraphic, Exception);
VORLANE_ERROR_CLASS(EInvalidOperation, Exception);
VORLANE_ERROR_CLASS(EFOpenError, Exception);
VORLANE_ERROR_CLASS(EFCreateError, Exception);
VORLANE_ERROR_CLASS(EReadError, Exception);
VORLANE_ERROR_CLASS(EWriteError, Exception);
VORLANE_ERROR_CLASS(EOutOfMemory, Exception);
VORLANE_ERROR_CLASS(EOutOfResources, Exception);
VORLANE_ERROR_CLASS(EInOutError, Exception);
VORLANE_ERROR_CLASS(EZlibError, Exception);
VORLANE_ERROR_CLASS(ECompressionError, EZlibError);
VORLANE_ERROR_CLASS(EDecompressionError, EZlibError);

#undef VORLANE_ERROR_CLASS

// Fixed messages of the program.
inline constexpr const char* kMsgInvalidBitmap = "Bitmap image is not valid";
inline constexpr const char* kMsgStreamRead = "Stream read error";
inline constexpr const char* kMsgStreamWrite = "Stream write error";
inline constexpr const char* kMsgInvalidPixelFormat = "Invalid pixel format";
inline constexpr const char* kMsgScanLineRange = "Scan line index out of range";
inline constexpr const char* kMsgOutOfMemory = "Out of memory";
inline constexpr const char* kMsgZlibError = "Error";
inline constexpr const char* kMsgZlibBufferTooSmall = "ZLib error: target buffer may be too small";

// "Cannot open file "<path>". <reason>" and its siblings: the file's full path in quotes, then the
// system's reason.
std::string fileErrorMessage(const char* what, const std::string& path, const std::string& reason);

// The system's message for an errno value.
std::string systemMessage(int errorNumber);

} // namespace vorlane
