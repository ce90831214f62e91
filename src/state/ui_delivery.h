#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <functional>
#include <utility>

namespace kelvara {

// Hands the result of work running on a worker to `deliver` on the thread of `context` (the UI
// thread), or drops it when `context` is gone by then. A watcher is used rather than
// `QFuture::then(context, ...)`: with Qt 6.4 a continuation attached while the worker is just
// finishing is sometimes never called, and a save or deletion would then never report back.
template <typename T>
void deliverOnUiThread(QFuture<T> future, QObject* context, std::function<void(T)> deliver) {
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, deliver = std::move(deliver)] {
                         watcher->deleteLater();
                         deliver(watcher->future().result());
                     });
    watcher->setFuture(std::move(future));
}

} // namespace kelvara
