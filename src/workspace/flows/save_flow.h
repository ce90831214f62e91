#pragma once

#include "core/file_io.h"
#include "flow_context.h"

#include <QHash>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace kelvara {

class OutsideChangeWatch;

// Saving the active tab: its title and body are checked, a password is asked for, and the note
// is written as a new note, over the tab's file, back where the tab's file went, or beside a
// file another program changed meanwhile (the user chooses); then the tab, the selection and
// the focus are brought up to date and the outcome is told in a toast.
class SaveFlow : public QObject {
    Q_OBJECT
public:
    SaveFlow(FlowContext& context, OutsideChangeWatch& outsideChanges, QObject* parent = nullptr);

    // `onSuccess` runs once, after a successful save and its finalisation.
    void _saveNote(std::function<void()> onSuccess = {});

    // Saves the tab as a copy beside its file (in the store's root when its folder is gone),
    // after the password; `onSuccess` runs once saved.
    void saveCopy(const std::shared_ptr<TabResources>& tab, std::function<void()> onSuccess);

    // Saves the tab over its file after the password, as long as the file still holds what
    // `seen` says (the question comes again otherwise).
    void saveOver(const std::shared_ptr<TabResources>& tab, const FileFingerprint& seen,
                  std::function<void()> onSuccess);
    // "<title> (copy)", "(copy 2)" and on: the first title free in `folder`.
    static QString freeCopyTitle(const QString& folder, const QString& title);

    // Opens the comparison of a tab with its file as changed outside; set by the workspace.
    using CompareOpener = std::function<void(const std::shared_ptr<TabResources>& tab)>;
    void setCompareOpener(CompareOpener opener) { compare_ = std::move(opener); }

signals:
    void saveFinished(bool succeeded);

private:
    // What a save does with the store: a new note, the tab's file rewritten, the tab's file
    // put back after it went, or a copy beside a file that was changed outside.
    enum class SaveMode { Create, Update, Recreate, Copy };
    struct SaveSnapshot;
    // What the user chose before the password, about a file changed or gone outside: how to
    // write, where a copy goes, and what the file held when the question was asked.
    struct Answer {
        SaveMode mode = SaveMode::Update;
        std::optional<QString> folder;
        FileFingerprint seen;
    };
    // Before any password: a tab whose file was changed or removed outside gets its question
    // first, and the password is asked once it is answered.
    void askBeforePassword(const std::shared_ptr<TabResources>& tab,
                           std::function<void()> onSuccess);
    void askAfterLook(const std::shared_ptr<TabResources>& tab, DiskState disk,
                      std::function<void()> onSuccess);
    void askChanged(const std::shared_ptr<TabResources>& tab, const QString& filePath,
                    std::function<void()> onSuccess);
    void askGone(const std::shared_ptr<TabResources>& tab, const QString& filePath,
                 std::function<void()> onSuccess);
    void askPassword(const std::shared_ptr<TabResources>& tab, std::function<void()> onSuccess,
                     std::optional<Answer> answer);
    // The password arrived: writes as answered, or chooses what the write does, asking when the
    // tab's file changed outside since (also while the password was typed).
    void writeNote(const std::shared_ptr<TabResources>& tab, const QString& password,
                   std::function<void()> onSuccess, const std::optional<Answer>& answer);
    void writeAfterLook(const std::shared_ptr<TabResources>& tab, const QString& password,
                        std::function<void()> onSuccess, DiskState disk);
    // A save waits for the look at its tab's file, which may search the store; only the
    // latest save of a tab goes on once the look is done.
    quint64 startLook(const std::shared_ptr<TabResources>& tab);
    bool endLook(const std::shared_ptr<TabResources>& tab, quint64 look);
    // The outside-change question was answered.
    void writeAnswered(const std::shared_ptr<TabResources>& tab, const QString& password,
                       std::function<void()> onSuccess, SaveMode mode);
    void startWrite(const FlowContext::FoundTab& found, const QString& password,
                    std::function<void()> onSuccess, SaveMode mode,
                    const std::optional<QString>& copyFolder = std::nullopt);
    void finishSave(const SaveSnapshot& snapshot, std::function<void()> onSuccess);
    void _finalizeNoteCreation(const SaveSnapshot& snapshot, int index);
    void _finalizeNoteUpdate(const SaveSnapshot& snapshot, int index);
    // The body both finalisations share: the tab's record, its file's path and the selection
    // follow what was written, and a toast says so.
    void finalizeSave(const SaveSnapshot& snapshot, int index, bool created);
    static QString updatedToast(const SaveSnapshot& snapshot);
    // What the file holds now, to tell later whether it changed again meanwhile.
    static FileFingerprint seenNow(const QString& path);

    FlowContext& context_;
    OutsideChangeWatch& outsideChanges_;
    CompareOpener compare_;
    QHash<const TabResources*, quint64> looks_;
    quint64 lastLook_ = 0;
};

} // namespace kelvara
