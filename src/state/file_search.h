#pragma once

#include <QString>
#include <QStringList>
#include <atomic>

namespace kelvara {

struct FileSearchResult {
    QStringList files; // what was found, also when the listing stopped part-way
    QString error;     // why the listing stopped, empty when it finished
    bool cancelled = false;
};

// Lists `folder` through all levels without following links and keeps the regular files whose
// name (extension included) contains `query`, both lower-cased. Safe on a worker thread;
// stops early once `cancel` is set.
FileSearchResult listFilesByName(const QString& folder, const QString& query,
                                 const std::atomic_bool& cancel);

} // namespace kelvara
