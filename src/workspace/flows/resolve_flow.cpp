/*
 * Takes a note that exists in two versions and leaves one. Either entry point fills a Pair, which
 * then passes by value through the password step, a line diff on a worker thread, the comparison
 * view, a confirming question and finally the write. Each of these steps is asynchronous, so the
 * callbacks carry their own copy of the pair and check that the flow is still alive before going
 * on. No file is changed until the question is answered, and open tabs are brought up to date only
 * after the files are.
 */
#include "resolve_flow.h"

#include "close_flow.h"
#include "core/debug_log.h"
#include "core/encryption_service.h"
#include "core/errors.h"
#include "core/file_io.h"
#include "core/note_document.h"
#include "core/note_repository.h"
#include "core/paths.h"
#include "dialogs/choice_dialog.h"
#include "dialogs/password_dialog.h"
#include "document/line_diff.h"
#include "open_flow.h"
#include "password_check.h"
#include "session/ui_delivery.h"
#include "session/unsaved_changes.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace kelvara {

namespace {

// A heading ("Version HEAD") inside a sentence: its first letter small, the branch's name as
// git gives it.
QString inSentence(const QString& label) {
    // The empty case is tested first because first(1) and sliced(1) need at least one character.
    // "This note" becomes "this note".
    return label.isEmpty() ? label : label.first(1).toLower() + label.sliced(1);
}

QString fileName(const QString& path) {
    return displayText(QFileInfo(path).fileName());
}

} // namespace

ResolveFlow::ResolveFlow(FlowContext& context, PasswordCheck& passwords, OpenFlow& opening,
                         CloseFlow& closing, QObject* parent)
    : QObject(parent), context_(context), passwords_(passwords), opening_(opening),
      closing_(closing) {}

void ResolveFlow::resolveCopy(const QString& notePath, const QString& copyPath) {
    Pair pair;
    pair.notePath = notePath;
    // Both files are read in one attempt, so if either fails the user gets one message and no
    // comparison opens on half a pair.
    const FlowResult<> read = attempt([&] {
        pair.first.note = NoteRepository::readNote(notePath);
        pair.second.note = NoteRepository::readNote(copyPath);
    });
    if (!read) {
        context_.tell(read.prefixed(tr("Cannot compare: ")));
        return;
    }
    pair.first.path = notePath;
    pair.first.label = tr("This note");
    pair.second.path = copyPath;
    // A name that does not parse as a conflict copy is still compared; it is then labelled with
    // its plain file name.
    const std::optional<ConflictCopyName> copy =
        parseConflictCopyName(QFileInfo(copyPath).fileName());
    pair.second.label = copy ? conflictCopyLabel(*copy) : fileName(copyPath);
    debugLog(QStringLiteral("Resolving conflict copy: ") + copyPath);
    askPasswords(std::move(pair));
}

// Both versions carry the note's own path, since they are two parts of one file. With isCopy
// false, finish() rewrites that file and removes nothing. The texts stay empty here until
// askPasswords() fills them.
void ResolveFlow::resolveGitConflict(const QString& notePath, const GitConflict& conflict) {
    Pair pair;
    pair.notePath = notePath;
    pair.isCopy = false;
    const QString title = parseNoteFileName(noteBaseName(notePath)).title;
    // Each side is trimmed, so line breaks next to git's markers do not become part of the stored
    // content. A side labelled HEAD is shown as "Version HEAD"; one without a label falls back to
    // "First version".
    pair.first = {
        notePath,
        Note{std::nullopt, title, QString::fromLatin1(conflict.ours.trimmed()), {}, notePath},
        conflict.oursLabel.isEmpty() ? tr("First version")
                                     : tr("Version %1").arg(conflict.oursLabel),
        {}};
    pair.second = {
        notePath,
        Note{std::nullopt, title, QString::fromLatin1(conflict.theirs.trimmed()), {}, notePath},
        conflict.theirsLabel.isEmpty() ? tr("Second version")
                                       : tr("Version %1").arg(conflict.theirsLabel),
        {}};
    debugLog(QStringLiteral("Note holds two versions between git's markers: ") + notePath);
    askPasswords(std::move(pair));
}

// Fills in the deciphered text of both versions, then calls show(). The lambdas are mutable
// because each one completes its own copy of the pair.
void ResolveFlow::askPasswords(Pair pair) {
    if (!context_.overlay())
        return;
    QPointer<ResolveFlow> self(this);
    const Note first = pair.first.note;
    const Note second = pair.second.note;
    passwords_.openPair(
        first, second,
        [self, pair](const QString& firstText, const std::optional<QString>& secondText) mutable {
            if (!self)
                return;
            pair.first.text = firstText;
            // A missing second text means the first password did not open the second version; the
            // first text is already in the pair and is carried into the next question.
            if (secondText) {
                pair.second.text = *secondText;
                self->show(pair);
                return;
            }
            // The other version was saved under another password: asked for on its own.
            self->passwords_.open(pair.second.note, [self, pair](const QString& text) mutable {
                if (!self)
                    return;
                pair.second.text = text;
                // Remembered so that passwordSentence() can warn that keeping this version changes
                // the password of the note.
                pair.secondPassword = true;
                self->show(pair);
            });
        });
}

void ResolveFlow::show(const Pair& pair) {
    // Long versions are read and matched away from the window.
    QFuture<Prepared> prepared =
        QtConcurrent::run([first = pair.first.text, second = pair.second.text] {
            Prepared p;
            p.first = storedBodyLines(first);
            p.second = storedBodyLines(second);
            p.diff = diffLines(p.first, p.second);
            return p;
        });
    deliverOnUiThread<Prepared>(prepared, this,
                                [self = QPointer<ResolveFlow>(this), pair](Prepared p) {
                                    if (self)
                                        self->showPrepared(pair, std::move(p));
                                });
}

void ResolveFlow::showPrepared(const Pair& pair, Prepared prepared) {
    // Checked again, as the overlay may have gone while the passwords were typed or the lines
    // compared.
    if (!context_.overlay())
        return;
    CompareView::Sides sides;
    sides.oursTitle = pair.first.label;
    sides.theirsTitle = pair.second.label;
    sides.keepTheirs = pair.isCopy ? tr("Keep Copy") : tr("Keep Second");
    sides.keepOurs = pair.isCopy ? tr("Keep Note") : tr("Keep First");
    sides.keepOursEdited = tr("Keep Merged");
    sides.ours = pair.first.text;
    sides.theirs = pair.second.text;
    sides.theirsLines = std::move(prepared.second);
    sides.diff = std::move(prepared.diff);
    QPointer<ResolveFlow> self(this);
    CompareView::Answers answers;
    // The second side is passed on without edited text; only the first side can come back merged.
    answers.keepTheirs = [self, pair] {
        if (self)
            self->keep(pair, false, std::nullopt);
    };
    answers.keepOurs = [self, pair](const std::optional<QByteArray>& edited) {
        if (self)
            self->keep(pair, true, edited);
    };
    auto* view = new CompareView(std::move(sides), std::move(answers));
    view_ = view;
    context_.overlay()->showDialog(view);
    emit comparisonShown();
}

// Builds the question that names what will be lost, and acts only once its button is chosen. When
// `merged` is set it decides the wording and the result; otherwise `first` tells which version
// stays.
void ResolveFlow::keep(const Pair& pair, bool first, const std::optional<QByteArray>& merged) {
    if (!context_.overlay())
        return;
    const QString note = fileName(pair.notePath);
    const Version& kept = first ? pair.first : pair.second;
    const Version& dropped = first ? pair.second : pair.first;
    QString message;
    QString action;
    if (merged) {
        message =
            pair.isCopy
                ? tr("The merged text is saved as \"%1\", and the conflict copy \"%2\" is "
                     "removed.")
                      .arg(note, fileName(pair.second.path))
                : tr("The merged text is saved as \"%1\" in place of both versions.").arg(note);
        action = tr("Save Merged");
    } else if (pair.isCopy) {
        message = first ? tr("The conflict copy \"%1\" is removed, and its text is kept nowhere.")
                              .arg(fileName(pair.second.path))
                        : tr("\"%1\" takes the text of its conflict copy \"%2\", which is then "
                             "removed; the note's own text is kept nowhere.")
                              .arg(note, fileName(pair.second.path));
        action = first ? tr("Remove Copy") : tr("Use Copy and Remove It");
    } else {
        // With sides HEAD and feature, keeping the first reads: "Plan.txt" keeps version HEAD;
        // version feature is kept nowhere. The button then says "Keep Version HEAD".
        message = tr("\"%1\" keeps %2; %3 is kept nowhere.")
                      .arg(note, inSentence(kept.label), inSentence(dropped.label));
        action = tr("Keep %1").arg(kept.label);
    }
    if (const QString password = passwordSentence(pair, first, merged.has_value(), false);
        !password.isEmpty())
        message += QLatin1Char(' ') + password;
    if (const QString unsaved = unsavedInTabs(pair); !unsaved.isEmpty())
        message += QLatin1Char(' ') + unsaved;
    QPointer<ResolveFlow> self(this);
    auto go = [self, pair, first, merged] {
        if (!self)
            return;
        if (!merged) {
            // An unmerged version is stored again exactly as it was read, still enciphered, so no
            // password is needed and it opens with the one it had.
            const Version& k = first ? pair.first : pair.second;
            self->finish(pair, k.note.content.toLatin1(), k.text,
                         passwordSentence(pair, first, false, true));
            return;
        }
        // Merged text exists only in the clear, so it must be enciphered before it is stored. The
        // password typed here becomes the note's, which is why no password sentence goes to the
        // toast.
        PasswordDialog::open(self->context_.overlay(), [self, pair, merged](const QString& pw) {
            if (!self)
                return;
            const QString text = QString::fromUtf8(*merged);
            self->finish(pair, EncryptionService::encryptText(text, pw).toLatin1(), text, {});
        });
    };
    auto* dialog = new ChoiceDialog(tr("Resolve Conflict"), message,
                                    {{QStringLiteral("resolveButton"), action, go}}, [] {});
    dialog->setObjectName(QStringLiteral("resolveDialog"));
    context_.overlay()->showDialog(dialog);
}

QString ResolveFlow::passwordSentence(const Pair& pair, bool first, bool merged, bool after) {
    // Keeping the first version leaves its password as it was, and a merge asks for one itself.
    // Only a second version with its own password needs a sentence; `after` picks between the
    // question's wording and the toast's.
    if (first || merged || !pair.secondPassword)
        return {};
    if (pair.isCopy)
        return after ? tr("The note now opens with the copy's password.")
                     : tr("The note then opens with the copy's password.");
    const QString version = inSentence(pair.second.label);
    return after ? tr("The note now opens with the password of %1.").arg(version)
                 : tr("The note then opens with the password of %1.").arg(version);
}

void ResolveFlow::finish(const Pair& pair, const QByteArray& stored, const QString& text,
                         const QString& toast) {
    // The note's file is written in full before the copy goes: a failed write leaves both.
    const bool sameFile = !pair.isCopy || stored == pair.first.note.content.toLatin1();
    const FlowResult<> done = attempt([&] {
        // For a conflict copy, the write is skipped when the content equals what was read from the
        // note: keeping the note only removes the copy. A git pair is always written, because the
        // file still holds both sides and the markers.
        if (!sameFile || !pair.isCopy)
            writeFileAtomically(pair.notePath, stored);
        if (pair.isCopy)
            removeFile(pair.second.path);
    });
    // Reloaded before the result is looked at, since the write may have succeeded even when
    // removing the copy failed.
    context_.viewModel().reloadAfterChange();
    if (!done) {
        context_.tell(done.prefixed(tr("Error resolving the conflict: ")));
        return;
    }
    debugLog(QStringLiteral("Conflict resolved: ") + pair.notePath);
    // The note keeps the first version's id, title and date whichever version won; only its
    // content is replaced.
    Note written = pair.first.note;
    written.content = QString::fromLatin1(stored);
    written.filePath = pair.notePath;
    followInTabs(pair, written, text);
    context_.toastSuccess(toast.isEmpty() ? tr("Conflict resolved")
                                          : tr("Conflict resolved. %1").arg(toast));
    emit resolved(pair.notePath);
}

// Returns copies of the records, so followInTabs() can close tabs while it walks the list. Tabs
// without a file are left out, which lets callers read filePath without testing it.
QList<OpenNote> ResolveFlow::tabsOf(const Pair& pair) const {
    QList<OpenNote> tabs;
    for (const OpenNote& tab : context_.state().openNotes) {
        if (tab.filePath &&
            (*tab.filePath == pair.notePath || (pair.isCopy && *tab.filePath == pair.second.path)))
            tabs.append(tab);
    }
    return tabs;
}

QString ResolveFlow::unsavedInTabs(const Pair& pair) const {
    QStringList titles;
    for (const OpenNote& tab : tabsOf(pair)) {
        if (_hasUnsavedChanges(tab))
            titles << QStringLiteral("\"%1\"").arg(fileName(*tab.filePath));
    }
    if (titles.isEmpty())
        return {};
    // With both files open and edited, the names are joined as "Plan.txt" and "Plan copy.txt".
    return tr("The changes not saved in the open tab of %1 are discarded.")
        .arg(titles.join(tr(" and ")));
}

void ResolveFlow::followInTabs(const Pair& pair, const Note& written, const QString& text) {
    for (const OpenNote& tab : tabsOf(pair)) {
        // The list was taken before the loop, so a tab may have closed since.
        if (!context_.find(*tab.resources))
            continue;
        // Only a tab on the note's path tries to take the text in place; a tab on the copy goes
        // straight to being closed.
        if (*tab.filePath == pair.notePath &&
            opening_.showAsStored(tab.resources, written, pair.notePath, text))
            continue;
        closing_.closeTab(tab.resources);
        // A text the tab cannot take in place opens afresh, as opening the note shows it.
        if (*tab.filePath == pair.notePath)
            opening_.openVerifiedNote(written, pair.notePath, text);
    }
}

} // namespace kelvara
