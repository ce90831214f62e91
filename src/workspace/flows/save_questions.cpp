// The questions a save asks before the password, about a tab whose file was changed or went
// outside, once the look at that file (which may search the store) is done.
#include "core/debug_log.h"
#include "core/file_io.h"
#include "dialogs/choice_dialog.h"
#include "dialogs/move_target_dialog.h"
#include "dialogs/overlay_layer.h"
#include "outside_change_watch.h"
#include "save_flow.h"

#include <QFileInfo>
#include <QLocale>
#include <QPointer>

namespace kelvara {

namespace {

// "11:02" today, "2 Jan 11:02" another day of this year, "2 Jan 2026 11:02" before.
QString whenText(const QDateTime& when) {
    const QLocale english(QLocale::English);
    const QDate today = QDate::currentDate();
    if (when.date() == today)
        return SaveFlow::tr("at %1").arg(english.toString(when.time(), QStringLiteral("HH:mm")));
    const QString day = when.date().year() == today.year()
                            ? english.toString(when.date(), QStringLiteral("d MMM"))
                            : english.toString(when.date(), QStringLiteral("d MMM yyyy"));
    return SaveFlow::tr("on %1 at %2")
        .arg(day, english.toString(when.time(), QStringLiteral("HH:mm")));
}

} // namespace

FileFingerprint SaveFlow::seenNow(const QString& path) {
    try {
        return fingerprintOf(readWholeFile(path), 0);
    } catch (const std::exception&) {
        return {};
    }
}

void SaveFlow::askBeforePassword(const std::shared_ptr<TabResources>& tab,
                                 std::function<void()> onSuccess) {
    const FlowContext::FoundTab found = context_.find(*tab);
    if (!found)
        return;
    if (!found.record.note || !found.record.filePath) {
        askPassword(tab, std::move(onSuccess), std::nullopt);
        return;
    }
    // Never the old name written back before the store was searched for where the file went:
    // the question, or the password, comes once the look is done.
    outsideChanges_.lookAt(
        tab, *found.record.filePath,
        [self = QPointer<SaveFlow>(this), tab, onSuccess, look = startLook(tab)](DiskState disk) {
            if (self && self->endLook(tab, look))
                self->askAfterLook(tab, disk, onSuccess);
        });
}

void SaveFlow::askAfterLook(const std::shared_ptr<TabResources>& tab, DiskState disk,
                            std::function<void()> onSuccess) {
    // The look follows a file that was renamed or moved: the record then names where it is.
    const FlowContext::FoundTab found = context_.find(*tab);
    if (!found || !found.record.filePath)
        return;
    if (disk == DiskState::Changed)
        askChanged(tab, *found.record.filePath, std::move(onSuccess));
    else if (disk == DiskState::Gone)
        askGone(tab, *found.record.filePath, std::move(onSuccess));
    else
        askPassword(tab, std::move(onSuccess), std::nullopt);
}

void SaveFlow::askChanged(const std::shared_ptr<TabResources>& tab, const QString& filePath,
                          std::function<void()> onSuccess) {
    debugLog(QStringLiteral("Note changed outside since it was read: ") + filePath);
    if (!context_.overlay())
        return;
    const FileFingerprint seen = seenNow(filePath);
    QPointer<SaveFlow> self(this);
    auto answer = [self, tab, onSuccess, seen](SaveMode mode) {
        return [self, tab, onSuccess, seen, mode] {
            if (self)
                self->askPassword(tab, onSuccess, Answer{mode, std::nullopt, seen});
        };
    };
    QList<ChoiceDialog::Choice> choices;
    if (compare_)
        choices.append({QStringLiteral("compareButton"), tr("Compare…"), [self, tab] {
                            if (self && self->compare_)
                                self->compare_(tab);
                        }});
    choices.append({QStringLiteral("overwriteButton"), tr("Overwrite"), answer(SaveMode::Update)});
    // Keeping both versions loses nothing, so it is the one Enter picks.
    choices.append({QStringLiteral("saveCopyButton"), tr("Save as Copy"), answer(SaveMode::Copy)});
    const QDateTime when = lastModifiedAt(filePath);
    const QString message =
        tr("This note was changed outside Kelvara %1, maybe on another device. Saving now "
           "replaces that version.")
            .arg(when.isValid() ? whenText(when) : tr("since you opened it"));
    auto* dialog = new ChoiceDialog(tr("Note Changed Outside"), message, choices, [self, tab] {
        if (self)
            self->context_.restoreFocus(tab);
    });
    dialog->setObjectName(QStringLiteral("outsideChangeDialog"));
    context_.overlay()->showDialog(dialog);
}

void SaveFlow::askGone(const std::shared_ptr<TabResources>& tab, const QString& filePath,
                       std::function<void()> onSuccess) {
    debugLog(QStringLiteral("Note gone outside since it was read: ") + filePath);
    if (!context_.overlay())
        return;
    QPointer<SaveFlow> self(this);
    const QString root = context_.state().dataPath.value_or(QString());
    auto again = [self, tab, onSuccess] {
        if (self)
            self->askPassword(tab, onSuccess, Answer{SaveMode::Recreate, std::nullopt, {}});
    };
    // The copy goes where the user points, in the store: the note's folder may be gone too.
    auto copy = [self, tab, onSuccess, root, filePath] {
        if (!self)
            return;
        MoveTargetDialog* pick = MoveTargetDialog::open(
            self->context_.overlay(), root, QString(),
            [self, tab, onSuccess](const QString& folder) {
                if (self)
                    self->askPassword(tab, onSuccess, Answer{SaveMode::Copy, folder, {}});
            });
        if (pick != nullptr)
            pick->setPurpose(tr("Save as Copy"), tr("Choose the folder to save the copy in."),
                             tr("Save Here"), QFileInfo(filePath).path());
    };
    auto* dialog = new ChoiceDialog(
        tr("Note Deleted or Moved"),
        tr("This note was deleted or moved outside Kelvara, maybe on another device."),
        {{QStringLiteral("saveAgainButton"), tr("Save Again"), again},
         {QStringLiteral("saveCopyButton"), tr("Save as Copy"), copy}},
        [self, tab] {
            if (self)
                self->context_.restoreFocus(tab);
        });
    dialog->setObjectName(QStringLiteral("goneNoteDialog"));
    context_.overlay()->showDialog(dialog);
}

quint64 SaveFlow::startLook(const std::shared_ptr<TabResources>& tab) {
    const quint64 look = ++lastLook_;
    looks_.insert(tab.get(), look);
    return look;
}

bool SaveFlow::endLook(const std::shared_ptr<TabResources>& tab, quint64 look) {
    // A later save of the tab, started while this one waited, asks in its place.
    if (looks_.value(tab.get()) != look)
        return false;
    looks_.remove(tab.get());
    return true;
}

} // namespace kelvara
