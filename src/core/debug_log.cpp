#include "debug_log.h"

#include <QDebug>
#include <mutex>

namespace kelvara {

namespace {
std::mutex sinkMutex;
LogSink& sink() {
    static LogSink s;
    return s;
}
} // namespace

void debugLog(const QString& line) {
    std::lock_guard lock(sinkMutex);
    if (sink()) {
        sink()(line);
        return;
    }
    qDebug().noquote() << line;
}

void debugLogLines(const QStringList& lines) {
    if (lines.isEmpty())
        return;
    std::lock_guard lock(sinkMutex);
    if (sink()) {
        for (const QString& line : lines)
            sink()(line);
        return;
    }
    qDebug().noquote() << lines.join(QLatin1Char('\n'));
}

void setLogSink(LogSink s) {
    std::lock_guard lock(sinkMutex);
    sink() = std::move(s);
}

} // namespace kelvara
