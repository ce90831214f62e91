#pragma once

#include "core/conflict_copies.h"
#include "core/note.h"
#include "flow_context.h"
#include "workspace/compare_view.h"

#include <QObject>
#include <QPointer>
#include <optional>

namespace kelvara {

// Two versions of one note that a sync tool or git left, brought back to one: a note and a
// conflict copy beside it, or the two sides of git's markers inside the note's file. Both are
// shown in the comparison (one password, a second one only when the other version does not
// open with it); the user keeps one, or merges them on the left. The version not kept goes only
// after a question that names it: a conflict copy is then removed.
class ResolveFlow : public QObject {
    Q_OBJECT
public:
    explicit ResolveFlow(FlowContext& context, QObject* parent = nullptr);

    void resolveCopy(const QString& notePath, const QString& copyPath);
    void resolveGitConflict(const QString& notePath, const GitConflict& conflict);

    CompareView* view() const { return view_; }

signals:
    void comparisonShown();
    // The note holds one version again (and the copy, if any, is gone).
    void resolved(const QString& notePath);

private:
    struct Version {
        QString path;  // the file that holds it
        Note note;     // its stored form, content as stored
        QString label; // what the comparison calls it
        QString text;  // deciphered
    };
    struct Pair {
        QString notePath;
        Version first;  // the note's own version, or git's first
        Version second; // the copy, or git's second
        bool isCopy = true;
    };
    void askPasswords(Pair pair);
    void show(const Pair& pair);
    void keep(const Pair& pair, bool first, const std::optional<QByteArray>& merged);
    // Writes `stored` (a note file's content) as the note's file, then removes the copy.
    void finish(const Pair& pair, const QByteArray& stored);

    FlowContext& context_;
    QPointer<CompareView> view_;
};

} // namespace kelvara
