#include "file_search.h"

#include <filesystem>
#include <system_error>

namespace kelvara {

namespace fs = std::filesystem;

namespace {
QString describe(const fs::path& path, const std::error_code& ec) {
    return QStringLiteral("Directory listing failed, path = '%1' (%2)")
        .arg(QString::fromStdString(path.native()), QString::fromLocal8Bit(ec.message().c_str()));
}
} // namespace

FileSearchResult listFilesByName(const QString& folder, const QString& query,
                                 const std::atomic_bool& cancel) {
    FileSearchResult result;
    const QString needle = query.toLower();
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
        const QString name = QString::fromStdString(it->path().filename().native());
        if (name.toLower().contains(needle))
            result.files.append(QString::fromStdString(it->path().native()));
    }
    if (ec && result.error.isEmpty())
        result.error = describe(root, ec);
    return result;
}

} // namespace kelvara
