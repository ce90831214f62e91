#pragma once

#include "dialogs/dialog_card.h"
#include "document/line_diff.h"

#include <QByteArray>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QTextEdit;

namespace kelvara {

namespace editor {
class EditorController;
class EditorView;
} // namespace editor

// Two versions of a note side by side in the window: the user's own on the left, which they
// may edit, the other one (changed outside, or a conflict copy) on the right, read-only. Both
// show their formatting as the editor does, and what is kept of the left side is its rich
// document, so the lines the user did not touch keep their formatting. The
// differing lines are marked on both sides; "Next Difference" (Alt+Down) and "Previous
// Difference" (Alt+Up) move both sides to the next run of them. The user keeps the other
// version, or their own as it stands in the left side (edited or not); the close cross and
// Escape keep everything as it was.
class CompareView : public DialogCard {
    Q_OBJECT
public:
    struct Sides {
        QString oursTitle;   // "Your version"
        QString theirsTitle; // "Changed outside Kelvara", "Conflict copy, 2 Jan 2027 11:01"
        QString keepTheirs;  // the button that keeps the right side: "Keep Outside Version"
        QString keepOurs;    // the button that keeps the left side: "Keep Mine"
        // What that button says once the left side was edited, when it says something else
        // then ("Keep Merged"); empty to keep its words.
        QString keepOursEdited;
        // The stored bodies (a decrypted note's text; one that is no document shows as plain).
        QString ours;
        QString theirs;
        // The lines of the right side as `diff` was found from them.
        QStringList theirsLines;
        LineDiff diff;
    };
    struct Answers {
        std::function<void()> keepTheirs;
        // The stored form of the left side when the user edited it, else nothing.
        std::function<void(std::optional<QByteArray> edited)> keepOurs;
        std::function<void()> cancel;
    };
    CompareView(Sides sides, Answers answers, QWidget* parent = nullptr);

    QTextEdit* oursText() const;
    QTextEdit* theirsText() const;
    // The run of differences the sides show now, from 0; -1 before the first move.
    int currentDifference() const { return current_; }
    int differenceCount() const { return static_cast<int>(diff_.hunks.size()); }
    void moveToDifference(int step);

protected:
    void closeRequested() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void remark();
    void rediff();
    void updateCounts();

    QStringList theirsLines_;
    LineDiff diff_;
    Answers answers_;
    editor::EditorController* oursDocument_;
    editor::EditorController* theirsDocument_;
    QByteArray oursLoaded_; // the left side's stored form before any edit
    QPushButton* keepOurs_ = nullptr;
    QString keepOursLabel_;
    QString keepOursEditedLabel_;
    editor::EditorView* ours_;
    editor::EditorView* theirs_;
    QLabel* count_;
    QTimer rediffTimer_;
    int current_ = -1;
};

} // namespace kelvara
