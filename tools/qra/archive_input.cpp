#include "tools/qra/archive_input.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "core/archive_names.h"

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool IsThereButNotRegular(const std::string& path, std::string* error) {
    std::error_code failure;
    const fs::file_status status = fs::status(path, failure);
    if (failure || !fs::exists(status) || fs::is_regular_file(status)) return false;
    const char* what = fs::is_fifo(status)                                          ? "a FIFO"
                       : fs::is_character_file(status) || fs::is_block_file(status) ? "a device"
                       : fs::is_directory(status)                                   ? "a folder"
                       : fs::is_socket(status)                                      ? "a socket"
                                                                                    : "not a file";
    *error = "'" + path + "' is " + what + ", not an archive file";
    return true;
}

}  // namespace

std::string DecoderDataPath(const std::string& path) {
    const std::size_t at = Lower(path).find(DecoderSuffix);
    return at == std::string::npos ? std::string() : path.substr(0, at) + DataFileSuffix;
}

bool ArchiveInputIsRegular(const std::string& path, std::string* error) {
    if (IsThereButNotRegular(path, error)) return false;
    const std::string data = DecoderDataPath(path);
    return data.empty() || !IsThereButNotRegular(data, error);
}
