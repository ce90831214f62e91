#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTextLayout>
#include <QTimer>

class QMenu;
class QTextBlock;
class QTextCursor;
class QTextDocument;

namespace kelvara::editor {
class EditorView;
}

namespace kelvara::spelling {

class SpellService;

// A word of a line: where it starts in the line and how long it is.
struct WordSpan {
    int start = 0;
    int length = 0;
};

// The words of a body line worth checking: not in a code block, inline code or a link, without
// digits and not all capitals.
QList<WordSpan> checkableWords(const QTextBlock& block);

// Marks misspelled words in the body editor with a wavy red underline and offers corrections
// in its context menu. The marks are layout formats only: the document, its stored text, its
// undo history and the unsaved mark never see them. Lines on screen are checked first, the rest
// in small pieces while the program is idle; an edited line is checked as it is styled.
class SpellingBinding : public QObject {
    Q_OBJECT

public:
    explicit SpellingBinding(editor::EditorView* view, SpellService* service = nullptr);
    ~SpellingBinding() override;

    // Follows the document the view now shows (after a tab switch).
    void follow();

    // The misspelled words of a line as they are underlined now.
    QList<WordSpan> marksOf(const QTextBlock& block) const;
    // Whether every line has been checked since the last change of the choices.
    bool isIdle() const { return !timer_.isActive(); }

    // Adds the spelling entries for the word at `at` to a context menu.
    void addMenuEntries(QMenu* menu, const QTextCursor& at);

private:
    void attach(QTextDocument* document);
    void detach();
    void restart();
    void step();
    void decorate(const QTextBlock& block, QList<QTextLayout::FormatRange>& ranges) const;

    QPointer<editor::EditorView> view_;
    SpellService* service_;
    QPointer<QTextDocument> document_;
    QMetaObject::Connection changeWatch_;
    QTimer timer_;
    int generation_ = 1;
    int nextBlock_ = 0; // of the background pass
    bool screenDone_ = false;
    QList<std::pair<int, int>> pending_; // edited ranges not yet checked
};

} // namespace kelvara::spelling
