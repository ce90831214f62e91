#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

namespace kelvara {

struct FileSearchResult {
    QStringList files; // what was found, also when the listing stopped part-way
    QString error;     // why the listing stopped, empty when it finished
    bool cancelled = false;
};

// Lists `folder` through all levels without following links and keeps the regular files whose
// name (extension included) contains `query`, both lower-cased. A folder below `folder` that
// cannot be listed is left out with one log line; however deep the tree, only a bounded number
// of folders is open at once. Safe on a worker thread; stops early once `cancel` is set.
FileSearchResult listFilesByName(const QString& folder, const QString& query,
                                 const std::atomic_bool& cancel);

// The listing a file-name search runs on its worker; replaceable so that a test can hold a
// run back and let it go when it chooses.
using FileSearch = std::function<FileSearchResult(const QString& folder, const QString& query,
                                                  const std::atomic_bool& cancel)>;

} // namespace kelvara
