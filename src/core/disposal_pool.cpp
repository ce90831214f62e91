#include "disposal_pool.h"

#include <QThreadPool>

namespace kelvara {

QThreadPool& disposalPool() {
    // Never destroyed: destroying a pool waits for its work, which is what it is here to avoid.
    static QThreadPool* const pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(1);
        return p;
    }();
    return *pool;
}

} // namespace kelvara
