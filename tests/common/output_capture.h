#pragma once

// Captures everything the program writes while alive: the debug log lines (through the log
// sink) and every Qt message (qDebug, qWarning, qCritical and Qt's own), so that a test can
// look for a secret in all of it.

#include "core/debug_log.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

namespace kelvara::test {

class OutputCapture {
public:
    OutputCapture() {
        current() = this;
        previous_ = qInstallMessageHandler(&OutputCapture::handle);
        setLogSink([this](const QString& line) { append(line); });
    }
    ~OutputCapture() {
        setLogSink({});
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    QStringList lines() const {
        QMutexLocker lock(&mutex_);
        return lines_;
    }
    bool anyStartsWith(const QString& prefix) const {
        for (const QString& l : lines())
            if (l.startsWith(prefix))
                return true;
        return false;
    }

private:
    static OutputCapture*& current() {
        static OutputCapture* capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
        if (OutputCapture* capture = current())
            capture->append(message);
    }
    void append(const QString& line) {
        QMutexLocker lock(&mutex_);
        lines_.append(line);
    }

    mutable QMutex mutex_;
    QStringList lines_;
    QtMessageHandler previous_ = nullptr;
};

} // namespace kelvara::test
