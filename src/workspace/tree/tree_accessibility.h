#pragma once

namespace kelvara {

class FoldableDirectoryTree;

// Gives the tree's rows to screen readers as folders and notes, with the same actions their
// buttons and context menu offer, run as those run them.
void describeRowsForReaders(FoldableDirectoryTree* tree);

} // namespace kelvara
