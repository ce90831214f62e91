#include "compare_flow.h"

#include "core/debug_log.h"
#include "core/errors.h"
#include "core/note_document.h"
#include "core/note_repository.h"
#include "core/paths.h"
#include "dialogs/choice_dialog.h"
#include "dialogs/password_dialog.h"
#include "document/document_conversion.h"
#include "document/editor_controller.h"
#include "document/line_diff.h"
#include "open_flow.h"
#include "password_check.h"
#include "save_flow.h"
#include "session/ui_delivery.h"
#include "session/unsaved_changes.h"
#include "work_in_flight.h"
#include "workspace/compare_view.h"

#include <QDateTime>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace kelvara {

namespace {

QStringList editorLines(const TabResources& tab) {
    return tab.editorController()->document()->toPlainText().split(QLatin1Char('\n'));
}

struct Prepared {
    QStringList theirs;
    LineDiff diff;
};

} // namespace

CompareFlow::CompareFlow(FlowContext& context, OpenFlow& opening, SaveFlow& saving,
                         PasswordCheck& passwords, QObject* parent)
    : QObject(parent), context_(context), opening_(opening), saving_(saving),
      passwords_(passwords) {}

std::optional<CompareFlow::Outside>
CompareFlow::readOutside(const std::shared_ptr<TabResources>& tab) {
    const FlowContext::FoundTab found = context_.find(*tab);
    if (!found || !found.record.filePath || !context_.overlay())
        return std::nullopt;
    Outside outside;
    outside.path = *found.record.filePath;
    const FlowResult<> read = attempt([&] {
        outside.bytes = readWholeFile(outside.path);
        outside.note = NoteRepository::readNote(outside.path);
    });
    if (!read) {
        context_.tell(read.prefixed(tr("Cannot read the note: ")));
        context_.restoreFocus(tab);
        return std::nullopt;
    }
    outside.seen = fingerprintOf(outside.bytes, 0);
    return outside;
}

void CompareFlow::reloadFromDisk(const std::shared_ptr<TabResources>& tab) {
    const FlowContext::FoundTab found = context_.find(*tab);
    if (!found || !found.record.filePath || !context_.overlay())
        return;
    if (!_hasUnsavedChanges(found.record)) {
        reloadAfterPassword(tab);
        return;
    }
    QPointer<CompareFlow> self(this);
    auto* dialog = new ChoiceDialog(
        tr("Reload"),
        tr("Your changes to \"%1\" are not saved anywhere. Discard them and reload the note as "
           "it is on the disk?")
            .arg(tab->titleController()->text().trimmed()),
        {{QStringLiteral("discardAndReloadButton"), tr("Discard and Reload"),
          [self, tab] {
              if (self)
                  self->reloadAfterPassword(tab);
          }},
         {QStringLiteral("saveCopyButton"), tr("Save as Copy"),
          [self, tab] {
              if (self)
                  self->saving_.saveCopy(tab, {});
          }}},
        [self, tab] {
            if (self)
                self->context_.restoreFocus(tab);
        });
    dialog->setObjectName(QStringLiteral("reloadDialog"));
    context_.overlay()->showDialog(dialog);
}

void CompareFlow::reloadAfterPassword(const std::shared_ptr<TabResources>& tab) {
    std::optional<Outside> read = readOutside(tab);
    if (!read)
        return;
    debugLog(QStringLiteral("Reloading from disk: ") + read->path);
    QPointer<CompareFlow> self(this);
    passwords_.open(read->note, [self, tab, outside = *read](const QString& plainText) mutable {
        if (!self)
            return;
        outside.plainText = plainText;
        self->reopenAs(tab, outside);
    });
}

void CompareFlow::compareWithDisk(const std::shared_ptr<TabResources>& tab) {
    std::optional<Outside> read = readOutside(tab);
    if (!read)
        return;
    Outside outside = std::move(*read);
    debugLog(QStringLiteral("Comparing with the version on disk: ") + outside.path);
    QPointer<CompareFlow> self(this);
    passwords_.open(outside.note, [self, tab, outside](const QString& plainText) mutable {
        if (!self)
            return;
        outside.plainText = plainText;
        self->showComparison(tab, outside);
    });
}

void CompareFlow::showComparison(const std::shared_ptr<TabResources>& tab, const Outside& outside) {
    if (!context_.find(*tab))
        return;
    const QStringList ours = editorLines(*tab);
    const QString oursBody = QString::fromUtf8(tab->currentJson());
    // A long note's lines are found and matched away from the window.
    QFuture<Prepared> prepared = QtConcurrent::run([ours, text = outside.plainText] {
        Prepared p;
        p.theirs = storedBodyLines(text);
        p.diff = diffLines(ours, p.theirs);
        return p;
    });
    QPointer<CompareFlow> self(this);
    deliverOnUiThread<Prepared>(prepared, this, [self, tab, outside, oursBody](Prepared p) {
        if (!self || !self->context_.find(*tab) || !self->context_.overlay())
            return;
        CompareView::Sides sides;
        sides.oursTitle = tr("Your version");
        sides.theirsTitle = tr("Changed outside Kelvara");
        sides.keepTheirs = tr("Keep Outside Version");
        sides.keepOurs = tr("Keep Mine");
        sides.ours = oursBody;
        sides.theirs = outside.plainText;
        sides.theirsLines = std::move(p.theirs);
        sides.diff = std::move(p.diff);
        CompareView::Answers answers;
        answers.keepTheirs = [self, tab, outside] {
            if (self)
                self->keepTheirs(tab, outside);
        };
        answers.keepOurs = [self, tab, outside](const std::optional<QByteArray>& edited) {
            if (self)
                self->keepOurs(tab, outside, edited);
        };
        answers.cancel = [self, tab] {
            if (self)
                self->context_.restoreFocus(tab);
        };
        auto* view = new CompareView(std::move(sides), std::move(answers));
        self->view_ = view;
        self->context_.overlay()->showDialog(view);
        emit self->comparisonShown();
    });
}

void CompareFlow::keepTheirs(const std::shared_ptr<TabResources>& tab, const Outside& outside) {
    const FlowContext::FoundTab found = context_.find(*tab);
    if (!found || !context_.overlay())
        return;
    QPointer<CompareFlow> self(this);
    const QString title = tab->titleController()->text().trimmed();
    auto* dialog = new ChoiceDialog(
        tr("Keep the Other Version"),
        tr("Your version of \"%1\" is not saved anywhere. Save it as a copy, or discard it?")
            .arg(title),
        {{QStringLiteral("discardMineButton"), tr("Discard Mine"),
          [self, tab, outside] {
              if (self)
                  self->reopenAs(tab, outside);
          }},
         {QStringLiteral("saveMineCopyButton"), tr("Save Mine as Copy"),
          [self, tab, outside] {
              if (self)
                  self->saveMineAsCopy(tab, outside);
          }}},
        [self, tab] {
            if (self)
                self->context_.restoreFocus(tab);
        });
    dialog->setObjectName(QStringLiteral("dropMineDialog"));
    context_.overlay()->showDialog(dialog);
}

void CompareFlow::saveMineAsCopy(const std::shared_ptr<TabResources>& tab, const Outside& outside) {
    if (!context_.find(*tab) || !context_.overlay())
        return;
    QPointer<CompareFlow> self(this);
    PasswordDialog::open(context_.overlay(), [self, tab, outside](const QString& password) {
        if (!self || !self->context_.find(*tab))
            return;
        const QString folder = QFileInfo(outside.path).path();
        const QString title =
            SaveFlow::freeCopyTitle(folder, tab->titleController()->text().trimmed());
        const Note copy{std::nullopt, title, QString::fromUtf8(tab->currentJson()),
                        QDateTime::currentDateTime(), QString()};
        WorkInFlight& work = self->context_.work();
        work.saveStarted(tab.get());
        whenFinished<bool>(
            self->context_.viewModel().insertNote(copy, password, folder), self,
            [self, tab, outside, title](const QFuture<bool>& done) {
                if (!self)
                    return;
                self->context_.work().saveEnded(tab.get());
                if (const auto written = attempt([&done] { return done.result(); }); !written) {
                    self->context_.tell(written.prefixed(tr("Error saving the copy: ")));
                    self->context_.restoreFocus(tab);
                    self->context_.work().reportIfIdle();
                    return;
                }
                debugLog(QStringLiteral("Own version kept as a copy beside: ") + outside.path);
                self->reopenAs(tab, outside);
                self->context_.toastSuccess(tr("Your version was saved as \"%1\"").arg(title));
                self->context_.work().reportIfIdle();
            });
    });
}

void CompareFlow::reopenAs(const std::shared_ptr<TabResources>& tab, const Outside& outside) {
    if (!context_.find(*tab))
        return;
    debugLog(QStringLiteral("Own version discarded for the one on disk: ") + outside.path);
    if (opening_.showAsStored(tab, outside.note, outside.path, outside.plainText)) {
        context_.restoreFocus(tab);
        return;
    }
    // A text the tab cannot take in place opens in a new tab at the old one's place.
    opening_.openVerifiedNote(outside.note, outside.path, outside.plainText, tab);
}

void CompareFlow::keepOurs(const std::shared_ptr<TabResources>& tab, const Outside& outside,
                           const std::optional<QByteArray>& edited) {
    if (!context_.find(*tab) || !context_.overlay())
        return;
    // What was edited in the comparison becomes the tab's body with its formatting, as one
    // step undo takes back.
    if (edited) {
        const FlowResult<> taken = attempt([&] {
            editor::replaceDocument(*tab->editorController()->document(),
                                    NoteDocument::parse(*edited));
        });
        if (!taken) {
            context_.tell(taken.prefixed(tr("Cannot keep your version: ")));
            context_.restoreFocus(tab);
            return;
        }
    }
    QPointer<CompareFlow> self(this);
    const FileFingerprint seen = outside.seen;
    auto replace = [self, tab, seen] {
        if (self)
            self->saving_.saveOver(tab, seen, {});
    };
    auto copyFirst = [self, tab, outside] {
        if (!self)
            return;
        // The other version as it is on the disk, still under its own password.
        const QString folder = QFileInfo(outside.path).path();
        const QString copy = joinPath(
            folder,
            NoteRepository::sanitizeFilename(SaveFlow::freeCopyTitle(folder, outside.note.title)) +
                QStringLiteral(".txt"));
        const FlowResult<> written = attempt([&] { writeFileAtomically(copy, outside.bytes); });
        if (!written) {
            self->context_.tell(written.prefixed(tr("Error saving the copy: ")));
            self->context_.restoreFocus(tab);
            return;
        }
        debugLog(QStringLiteral("Version on disk kept as a copy: ") + copy);
        self->context_.viewModel().reloadAfterChange();
        self->saving_.saveOver(tab, outside.seen, {});
    };
    auto* dialog = new ChoiceDialog(
        tr("Keep Mine"),
        tr("Saving yours replaces the version changed outside Kelvara, and it is then kept "
           "nowhere. Save it as a copy first, or replace it?"),
        {{QStringLiteral("replaceButton"), tr("Replace It"), replace},
         {QStringLiteral("saveTheirsCopyButton"), tr("Save It as Copy"), copyFirst}},
        [self, tab] {
            if (self)
                self->context_.restoreFocus(tab);
        });
    dialog->setObjectName(QStringLiteral("dropTheirsDialog"));
    context_.overlay()->showDialog(dialog);
}

} // namespace kelvara
