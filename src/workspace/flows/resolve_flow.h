#pragma once

#include "core/conflict_copies.h"
#include "core/note.h"
#include "flow_context.h"
#include "workspace/compare_view.h"

#include <QObject>
#include <QPointer>
#include <optional>

namespace kelvara {

class CloseFlow;
class OpenFlow;
class PasswordCheck;

// Two versions of one note that a sync tool or git left, brought back to one: a note and a
// conflict copy beside it, or the two sides of git's markers inside the note's file. Both are
// shown in the comparison (one password, a second one only when the other version does not
// open with it); the user keeps one, or merges them on the left. The version not kept goes only
// after a question that names it: a conflict copy is then removed. A tab open on the note then
// shows the result, and one open on the copy closes; what they held unsaved is given up only
// after the same question says so.
class ResolveFlow : public QObject {
    Q_OBJECT
public:
    ResolveFlow(FlowContext& context, PasswordCheck& passwords, OpenFlow& opening,
                CloseFlow& closing, QObject* parent = nullptr);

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
        // The second version opened only with a password of its own: keeping it changes the
        // password the note opens with.
        bool secondPassword = false;
    };
    void askPasswords(Pair pair);
    // The two versions' lines and their difference, found on a worker.
    struct Prepared {
        QStringList first;
        QStringList second;
        LineDiff diff;
    };
    void show(const Pair& pair);
    void showPrepared(const Pair& pair, Prepared prepared);
    void keep(const Pair& pair, bool first, const std::optional<QByteArray>& merged);
    // Writes `stored` (a note file's content, deciphered `text`) as the note's file, then
    // removes the copy.
    void finish(const Pair& pair, const QByteArray& stored, const QString& text,
                const QString& toast);
    // What keeping the second version does to the note's password, for the question and the
    // toast; empty when it opens as before.
    static QString passwordSentence(const Pair& pair, bool first, bool merged, bool after);
    // The open tabs that stand for either file of the pair, and a sentence about what those
    // hold unsaved, empty when nothing.
    QList<OpenNote> tabsOf(const Pair& pair) const;
    QString unsavedInTabs(const Pair& pair) const;
    // The tabs follow what was written: the note's show it, the copy's close.
    void followInTabs(const Pair& pair, const Note& written, const QString& text);

    FlowContext& context_;
    PasswordCheck& passwords_;
    OpenFlow& opening_;
    CloseFlow& closing_;
    QPointer<CompareView> view_;
};

} // namespace kelvara
