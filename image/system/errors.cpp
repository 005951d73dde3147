#include "image/system/errors.h"

#include <cstring>
#include <filesystem>

namespace vorlane {

std::string fileErrorMessage(const char* what, const std::string& path, const std::string& reason)
{
    // Names arrive as UTF-8 and are shown as UTF-8, whatever the system's own encoding of names.
    std::string full = path;
    std::error_code ec;
    if (!path.empty()) {
        const auto absolute = std::filesystem::absolute(std::u8string(path.begin(), path.end()), ec);
        if (!ec) {
            const std::u8string utf8 = absolute.u8string();
            full.assign(utf8.begin(), utf8.end());
        }
    }
    std::string message = std::string(what) + " \"" + full + "\".";
    if (!reason.empty()) {
        message.append(" ").append(reason);
        // The system's reasons come without a full stop; the message is whole sentences.
        if (message.back() != '.')
            message += '.';
    }
    return message;
}

std::string systemMessage(int errorNumber)
{
    return std::strerror(errorNumber);
}

} // namespace vorlane
