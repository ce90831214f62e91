#include "open_note.h"

#include "core/note_document.h"

namespace kelvara {

const QByteArray& emptyDocumentJson() {
    static const QByteArray json = NoteDocument::empty().toJson();
    return json;
}

TabResources::TabResources(const QString& title, editor::EditorController* editor)
    : title_(new TextController(title)), editor_(editor), description_(new FocusHandle),
      titleFocus_(new FocusHandle) {
    QObject::connect(editor_, &editor::EditorController::documentChanged,
                     [this] { ++documentRevision_; });
}

TabResources::~TabResources() {
    release();
    delete titleFocus_;
    delete description_;
    delete editor_;
    delete title_;
}

void TabResources::release() {
    if (released_)
        return;
    released_ = true;
    editor_->release();
    title_->release();
    description_->release();
    titleFocus_->release();
}

const QByteArray& TabResources::currentJson() {
    if (cachedRevision_ != documentRevision_) {
        cachedJson_ = editor_->toJson();
        cachedRevision_ = documentRevision_;
    }
    return cachedJson_;
}

const TabResources::Baseline& TabResources::baselineFor(const QString& text) {
    // Records copy the baseline text, so its shared data identifies it cheaply.
    const bool same =
        baseline_.key.constData() == text.constData() && baseline_.key.size() == text.size();
    if (!same) {
        baseline_.key = text;
        baseline_.utf8 = text.toUtf8();
        // Unknown: only the full comparison can answer until a length is primed.
        baseline_.length = -1;
    }
    return baseline_;
}

void TabResources::primeBaseline(const QString& baseline, QByteArray utf8, int length) {
    baseline_.key = baseline;
    baseline_.utf8 = std::move(utf8);
    baseline_.length = length;
}

bool TabResources::bodyDiffersFrom(const std::optional<QString>& baseline) {
    if (released_)
        return false;
    const int length = editor_->length();
    if (!baseline) {
        if (length != 1)
            return true;
        return currentJson() != emptyDocumentJson();
    }
    const Baseline& base = baselineFor(*baseline);
    if (base.length >= 0 && base.length != length)
        return true;
    return currentJson() != base.utf8;
}

OpenNote OpenNote::copyWith(std::optional<QString> newSavedContent,
                            std::optional<Note> newNote) const {
    OpenNote next = *this;
    next.savedContent = std::move(newSavedContent);
    next.note = std::move(newNote);
    return next;
}

} // namespace kelvara
