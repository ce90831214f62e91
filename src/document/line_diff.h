#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace kelvara {

// Which lines of two versions of a text differ, line by line: a line of either side that the
// other side does not hold at the same place of their longest common run of lines.
struct LineDiff {
    QList<bool> oursChanged;   // one per line of ours
    QList<bool> theirsChanged; // one per line of theirs
    // Where each run of differing lines starts, on both sides (a run only one side holds
    // starts on the other side at the line after which it would stand).
    struct Hunk {
        int ours = 0;
        int theirs = 0;
    };
    QList<Hunk> hunks;
    bool same() const { return hunks.isEmpty(); }
};

LineDiff diffLines(const QStringList& ours, const QStringList& theirs);

// The lines of a stored note body as the editor shows its text (an embed as U+FFFC); the
// decrypted text itself when it is no document. What the comparisons diff.
QStringList storedBodyLines(const QString& stored);

} // namespace kelvara
