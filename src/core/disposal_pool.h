#pragma once

class QThreadPool;

namespace kelvara {

// The worker that frees what was built from a large store (a scanned tree, the rows of a folder
// of thousands of folders), which takes longer to free than the rest of the program's end. The
// end neither waits for it nor stops it: the process may end while it works, and nothing is lost
// by that.
QThreadPool& disposalPool();

} // namespace kelvara
