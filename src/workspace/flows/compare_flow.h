#pragma once

#include "core/file_io.h"
#include "core/note.h"
#include "flow_context.h"
#include "workspace/compare_view.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

namespace kelvara {

class OpenFlow;
class PasswordCheck;
class SaveFlow;

// Comparing a tab with its file as another program (a sync tool, another device) left it: the
// password of that version is asked once and not kept, both are shown side by side, and the
// user keeps the other version or their own (as they may have edited it there). What is not
// kept is never dropped without a word: it is saved as a copy, or discarded after a question.
class CompareFlow : public QObject {
    Q_OBJECT
public:
    CompareFlow(FlowContext& context, OpenFlow& opening, SaveFlow& saving, PasswordCheck& passwords,
                QObject* parent = nullptr);

    void compareWithDisk(const std::shared_ptr<TabResources>& tab);
    // Shows the note as its file now holds it, after its password; unsaved edits are given up
    // only after a question (or saved as a copy first).
    void reloadFromDisk(const std::shared_ptr<TabResources>& tab);

    // The comparison on screen, if any.
    CompareView* view() const { return view_; }

signals:
    void comparisonShown();

private:
    // The version on the disk, as read when the comparison was asked for.
    struct Outside {
        QString path;
        Note note;
        QByteArray bytes;
        FileFingerprint seen;
        QString plainText;
    };
    // Reads the tab's file as it is now; nothing, after telling the user, when it cannot.
    std::optional<Outside> readOutside(const std::shared_ptr<TabResources>& tab);
    void reloadAfterPassword(const std::shared_ptr<TabResources>& tab);
    void showComparison(const std::shared_ptr<TabResources>& tab, const Outside& outside);
    void keepTheirs(const std::shared_ptr<TabResources>& tab, const Outside& outside);
    void keepOurs(const std::shared_ptr<TabResources>& tab, const Outside& outside,
                  const std::optional<QByteArray>& edited);
    // The user's version saved as a copy beside the note, after its password; then the tab
    // shows the other version.
    void saveMineAsCopy(const std::shared_ptr<TabResources>& tab, const Outside& outside);
    // Shows the other version in the tab's place, the tab's own text given up.
    void reopenAs(const std::shared_ptr<TabResources>& tab, const Outside& outside);

    FlowContext& context_;
    OpenFlow& opening_;
    SaveFlow& saving_;
    PasswordCheck& passwords_;
    QPointer<CompareView> view_;
};

} // namespace kelvara
