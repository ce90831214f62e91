#include "file_search.h"

#include "core/file_io.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace kelvara {

namespace fs = std::filesystem;

namespace {

bool isAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether `name` lower-cased contains `needle` (already lower-cased). Plain ASCII names, the
// common case, are compared without building a QString for each of them.
bool nameMatches(std::string_view name, const QString& needle, const std::string& asciiNeedle,
                 bool needleIsAscii, std::string& buffer) {
    if (needleIsAscii && isAscii(name)) {
        buffer.assign(name);
        for (char& c : buffer)
            c = lowerAscii(c);
        return buffer.find(asciiNeedle) != std::string::npos;
    }
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))
        .toLower()
        .contains(needle);
}

QString describe(const fs::path& path, const std::error_code& ec) {
    return QStringLiteral("Directory listing failed, path = '%1' (%2)")
        .arg(QString::fromStdString(path.native()), QString::fromLocal8Bit(ec.message().c_str()));
}
} // namespace

FileSearchResult listFilesByName(const QString& folder, const QString& query,
                                 const std::atomic_bool& cancel) {
    FileSearchResult result;
    const QString needle = query.toLower();
    const std::string asciiNeedle = needle.toStdString();
    const bool needleIsAscii = isAscii(asciiNeedle);
    std::string buffer;
    const fs::path root(folder.toStdString());
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec);
    if (ec) {
        result.error = describe(root, ec);
        return result;
    }
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
        if (ec) {
            result.error = describe(it->path().parent_path(), ec);
            break;
        }
        if (cancel.load(std::memory_order_relaxed)) {
            result.cancelled = true;
            break;
        }
        // The kind of the entry itself: a link is neither a file nor a folder here.
        std::error_code kindEc;
        const fs::file_status status = it->symlink_status(kindEc);
        if (kindEc || status.type() != fs::file_type::regular)
            continue;
        const std::string& path = it->path().native();
        const std::string_view name = std::string_view(path).substr(path.find_last_of('/') + 1);
        // A save's temporary file is no note, even when a save was cut off before its rename.
        if (name.starts_with('.') && isTemporaryFileName(QString::fromUtf8(
                                         name.data(), static_cast<qsizetype>(name.size()))))
            continue;
        if (nameMatches(name, needle, asciiNeedle, needleIsAscii, buffer))
            result.files.append(QString::fromStdString(path));
    }
    if (ec && result.error.isEmpty())
        result.error = describe(root, ec);
    return result;
}

} // namespace kelvara
