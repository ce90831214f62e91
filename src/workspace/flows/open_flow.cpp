#include "open_flow.h"

#include "core/debug_log.h"
#include "core/errors.h"
#include "core/file_io.h"
#include "core/note_repository.h"
#include "dialogs/verify_password_form.h"
#include "document/document_conversion.h"
#include "document/editor_controller.h"
#include "flow_context.h"
#include "session/ui_delivery.h"

#include <QPointer>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <cstring>

namespace kelvara {

namespace {

// Stored texts up to this length are parsed on the spot: it takes a few milliseconds.
constexpr qsizetype kOpenAtOnce = 512 * 1024;

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Reads the file for opening. Fails with what to tell the user when the file cannot be read
// at all, or is no note at all; stops without a word when there is no file, or when its
// content is no note, which is the log's business only.
FlowResult<Note> readNoteForOpening(const QString& path) {
    if (!existsAt(path)) {
        debugLog(QStringLiteral("File does not exist: ") + path);
        return FlowResult<Note>::stopped();
    }
    try {
        Note note = NoteRepository::readNote(path);
        note.date = lastReadAt(path);
        return FlowResult<Note>::done(std::move(note));
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("Error reading note file ") + path + QStringLiteral(": ") +
                 errorText(e));
        if (dynamic_cast<const NotRegularFileError*>(&e) != nullptr)
            return FlowResult<Note>::failed(OpenFlow::tr("This file is not a note"));
        if (const auto* fs = dynamic_cast<const FileSystemError*>(&e);
            fs != nullptr && fs->systemError() != 0)
            return FlowResult<Note>::failed(
                OpenFlow::tr("Cannot read this file: ") +
                QString::fromLocal8Bit(std::strerror(fs->systemError())));
        return FlowResult<Note>::stopped();
    }
}

} // namespace

OpenFlow::OpenFlow(FlowContext& context, QObject* parent) : QObject(parent), context_(context) {}

std::optional<Note> OpenFlow::_readNoteFromFile(const QString& path) {
    FlowResult<Note> read = readNoteForOpening(path);
    if (!read)
        return std::nullopt;
    return std::move(read.value());
}

void OpenFlow::fileTapped(const QString& path) {
    debugLog(QStringLiteral("File tapped: ") + path);
    // Notes are stored as ".txt" files; asking for the password of an image would only end
    // in "wrong password".
    if (!path.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive)) {
        context_.toastError(tr("This file is not a note"));
        return;
    }
    const FlowResult<Note> note = readNoteForOpening(path);
    // Both versions are whole between git's markers: shown as two, never as a damaged note.
    if (note && gitConflict_ && note.value().content.contains(QStringLiteral("<<<<<<<"))) {
        if (const auto conflict = parseGitConflict(note.value().content.toUtf8())) {
            gitConflict_(path, *conflict);
            return;
        }
    }
    if (note)
        _verifyAndShowNote(note.value(), path);
    else
        context_.tell(note);
}

void OpenFlow::searchResultTapped(const Note& note, const QString& path) {
    context_.notifier().clearViewModelSelection();
    _verifyAndShowNote(note, path);
}

void OpenFlow::_verifyAndShowNote(const Note& note, const QString& path) {
    const NotesScreenState& state = context_.state();
    for (qsizetype i = 0; i < state.openNotes.size(); ++i) {
        if (state.openNotes[i].filePath != path)
            continue;
        switchToTab(static_cast<int>(i));
        return;
    }
    QPointer<OpenFlow> self(this);
    VerifyPasswordForm::open(context_.overlay(), note,
                             [self, note, path](const QString& plainText) {
                                 if (self)
                                     self->openVerifiedNote(note, path, plainText);
                             });
}

void OpenFlow::openVerifiedNote(const Note& note, const QString& path, const QString& plainText,
                                std::shared_ptr<TabResources> replacing) {
    if (plainText.size() <= kOpenAtOnce) {
        showOpenedNote(note, path, plainText, editor::prepareBody(plainText, thread()), replacing);
        return;
    }
    cancelOpening();
    opening_ = path;
    const quint64 ticket = ++openTicket_;
    debugLog(QStringLiteral("Preparing note: ") + path);
    emit openingStarted(note.title);
    QThread* ui = thread();
    QFuture<editor::PreparedBody> prepared =
        QtConcurrent::run([plainText, ui] { return editor::prepareBody(plainText, ui); });
    deliverOnUiThread<editor::PreparedBody>(
        prepared, this,
        [this, ticket, note, path, plainText, replacing](editor::PreparedBody body) {
            if (ticket != openTicket_)
                return; // abandoned; the prepared document goes with `body`
            opening_.reset();
            emit openingEnded();
            showOpenedNote(note, path, plainText, std::move(body), replacing);
        });
}

bool OpenFlow::showAsStored(const std::shared_ptr<TabResources>& tab, const Note& note,
                            const QString& path, const QString& plainText) {
    const FlowContext::FoundTab found = context_.find(*tab);
    if (!found || tab->editorController()->isReadOnly() || plainText.size() > kOpenAtOnce)
        return false;
    std::optional<NoteDocument> document;
    try {
        document = NoteDocument::parse(QStringView(plainText));
    } catch (const std::exception&) {
        return false;
    }
    if (!editor::fitsEditor(editor::shapeOf(document->operations)))
        return false;
    editor::EditorController* editor = tab->editorController();
    editor::replaceDocument(*editor->document(), *document);
    editor->document()->clearUndoRedoStacks();
    editor->collapseSelectionToStart();
    if (tab->titleController()->text() != note.title)
        tab->titleController()->setText(note.title);
    tab->setFileState(fingerprintOf(note.content.toUtf8(), -1));
    tab->setDiskState(DiskState::Unchanged);
    QByteArray baseline = tab->currentJson();
    const QString savedContent =
        baseline == plainText.toUtf8() ? plainText : QString::fromUtf8(baseline);
    tab->primeBaseline(savedContent, std::move(baseline), editor->length());
    OpenNote next = found.record.copyWith(savedContent, note);
    next.filePath = path;
    context_.notifier().updateOpenNote(found.index, next);
    debugLog(QStringLiteral("Tab shows the note as stored: ") + path);
    return true;
}

void OpenFlow::cancelOpening() {
    if (!opening_)
        return;
    debugLog(QStringLiteral("Opening cancelled: ") + *opening_);
    opening_.reset();
    ++openTicket_;
    emit openingEnded();
}

void OpenFlow::attachListeners(const OpenNote& tab) {
    context_.notifier()._addTitleListener(tab);
    context_.notifier()._addEditorListener(tab);
}

void OpenFlow::showOpenedNote(const Note& note, const QString& path, const QString& plainText,
                              editor::PreparedBody body,
                              const std::shared_ptr<TabResources>& replacing) {
    const FlowResult<> shown =
        body.error.isEmpty()
            ? attempt([&] { addOpenedTab(note, path, plainText, std::move(body), replacing); })
            : FlowResult<>::failed(body.error);
    if (shown)
        return;
    debugLog(QStringLiteral("Error opening note: ") + shown.text());
    context_.tell(shown);
    if (const FlowContext::FoundTab active = context_.active())
        context_.restoreFocus(active.record.resources);
}

void OpenFlow::addOpenedTab(const Note& note, const QString& path, const QString& plainText,
                            editor::PreparedBody body,
                            const std::shared_ptr<TabResources>& replacing) {
    if (replacing && !context_.find(*replacing)) {
        // Closed while the note was made ready: the user no longer wants it shown there.
        debugLog(QStringLiteral("Tab closed before its note was shown again: ") + path);
        return;
    }
    std::unique_ptr<editor::EditorController> editor(
        body.document ? new editor::EditorController(*body.document)
                      : new editor::EditorController(body.plainText.get(), nullptr));
    body = editor::PreparedBody();
    const bool readOnly = editor->isReadOnly();
    const int length = editor->length();
    auto resources = std::make_shared<TabResources>(note.title, editor.release());
    // The file as it was read; its time is not known here, so the first look compares the
    // bytes and learns it.
    resources->setFileState(fingerprintOf(note.content.toUtf8(), -1));
    // The baseline is the document as this program writes it: a note written by another
    // program (other spacing, other key order) is untouched until the user changes it, and
    // takes this form only when it is saved. A body shown read-only keeps the stored text.
    QByteArray baseline = plainText.toUtf8();
    if (readOnly) {
        resources->freezeJson(baseline);
        debugLog(QStringLiteral("Opened read-only, too complex to edit: ") + path);
    } else {
        baseline = resources->currentJson();
    }
    // The decrypted text itself where it is already in this form: no second copy of it.
    const QString savedContent =
        readOnly || baseline == plainText.toUtf8() ? plainText : QString::fromUtf8(baseline);
    OpenNote tab{note, path, savedContent, resources, std::nullopt};
    // The first answer of change tracking doubles as the log line below.
    const bool bodyDiffers = resources->currentJson() != baseline;
    resources->primeBaseline(savedContent, std::move(baseline), length);
    attachListeners(tab);
    if (replacing) {
        context_.notifier().replaceOpenNote(context_.find(*replacing).index, tab);
        replacing->release();
    } else {
        context_.notifier().addOpenNote(tab);
    }
    context_.notifier().selectNote(note, path);
    std::weak_ptr<TabResources> weak = resources;
    const QString filePath = note.filePath;
    context_.afterNextFrame([weak, filePath] {
        auto r = weak.lock();
        if (!r || r->isReleased())
            return;
        r->descriptionFocusNode()->requestFocus();
        debugLog(QStringLiteral("Focusing description for new note: ") + filePath);
    });
    debugLog(QStringLiteral("Opened note: ") + note.filePath);
    debugLog(QStringLiteral("Title: ") + resources->titleController()->text());
    const bool titleDiffers = resources->titleController()->text() != note.title;
    debugLog(QStringLiteral("Initial hasUnsavedChanges: ") + boolText(titleDiffers || bodyDiffers));
}

void OpenFlow::_createNote(const QString& folderPath) {
    debugLog(QStringLiteral("Creating note in: ") + folderPath);
    if (context_.refusesSyncToolEntry({folderPath}))
        return;
    auto resources = std::make_shared<TabResources>(QString(), new editor::EditorController);
    OpenNote tab{std::nullopt, std::nullopt, std::nullopt, resources, folderPath};
    attachListeners(tab);
    NotesScreenStateNotifier& notifier = context_.notifier();
    notifier.addOpenNote(tab);
    notifier.setActiveNoteIndex(static_cast<int>(notifier.state().openNotes.size()) - 1);
    // Nothing of the new tab is stored yet: nothing is selected.
    notifier.clearSelectedNote();
    std::weak_ptr<TabResources> weak = resources;
    context_.afterNextFrame([weak] {
        if (auto r = weak.lock(); r && !r->isReleased())
            r->titleFocusNode()->requestFocus();
    });
}

void OpenFlow::switchToTab(int index) {
    const NotesScreenState& state = context_.state();
    if (index < 0 || index >= state.openNotes.size())
        return;
    if (const FlowContext::FoundTab active = context_.active())
        active.record.editorController()->collapseSelectionToCaret();
    context_.notifier().setActiveNoteIndex(index);
    context_.restoreFocus(context_.state().openNotes[index].resources);
}

} // namespace kelvara
