/*
 * Builds the text of error messages: one naming a file, with its path made absolute where
 * possible, plus an optional reason, and the system's text for an error number.
 */
#include "image/errors.h"

#include <cstring>
#include <filesystem>

namespace vorlane {

std::string fileErrorMessage(const char* what, const std::string& path, const std::string& reason)
{
    std::string full = path;
    std::error_code ec;
    if (!path.empty()) {
        // If the path cannot be made absolute, the message keeps it as given.
        auto absolute = std::filesystem::absolute(path, ec);
        if (!ec)
            full = absolute.string();
    }
    std::string message = std::string(what) + " \"" + full + "\".";
    if (!reason.empty())
        message += " " + reason;
    return message;
}

std::string systemMessage(int errorNumber)
{
    return std::strerror(errorNumber);
}

} // namespace vorlane
