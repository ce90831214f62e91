#pragma once

#include "session/open_note.h"

#include <QList>
#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kelvara {

class ArrowKeyGroup;
class ElidedLine;
class LineEditBinding;
namespace spelling {
class SpellingBinding;
}
namespace editor {
class EditorToolbar;
class EditorView;
class FindBar;
} // namespace editor

// The active note's title with its Save, Close and Delete buttons, its path, the formatting
// toolbar, and its body. It binds its fields to the tab it shows
// and reports the buttons; the workflows run elsewhere.
class EditorPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kToolbarHeight = 48;

    explicit EditorPanel(QWidget* parent = nullptr);

    // Binds to the tab (or unbinds from all with nullptr) and redraws from it.
    void showNote(const OpenNote* note);
    // The tab shown, if it is still open.
    std::shared_ptr<TabResources> shownTab() const { return shown_.lock(); }
    const std::optional<QString>& shownFilePath() const { return filePath_; }

    QLineEdit* titleField() const { return title_; }
    QToolButton* saveButton() const { return save_; }
    QToolButton* closeButton() const { return close_; }
    QToolButton* deleteButton() const { return delete_; }
    QToolButton* exportButton() const { return export_; }
    QToolButton* printButton() const { return print_; }
    ElidedLine* pathLine() const { return path_; }
    // The keys of the row of the note's buttons (Save to Print).
    ArrowKeyGroup* actionKeys() const { return actionKeys_; }
    editor::EditorToolbar* toolbar() const { return toolbar_; }
    editor::EditorView* body() const { return body_; }
    // Find and replace in the shown note, above its body.
    editor::FindBar* findBar() const { return findBar_; }
    spelling::SpellingBinding* spelling() const { return spelling_; }
    // Says why the shown note cannot be edited, when it cannot.
    QLabel* readOnlyBar() const { return readOnlyBar_; }
    // Shown while the note's file holds a version changed outside; its button reloads it.
    QWidget* outsideBar() const { return outsideBar_; }
    QPushButton* reloadButton() const { return reload_; }
    QPushButton* saveGoneButton() const { return saveGone_; }

signals:
    void saveRequested();
    void closeRequested();
    void deleteRequested();
    void exportRequested();
    void printRequested();
    void printPreviewRequested();
    void reloadRequested();

private:
    QToolButton* iconButton(const char* objectName, char16_t glyph, const QColor& color,
                            const QString& tip);
    void unbindShown();
    void buildOutsideBar();
    // The bar over a note changed (Reload) or gone (Save…) outside the program.
    void showDiskState(DiskState state);
    // Moves the focus to `field` on each request of `handle` while this panel shows its tab.
    void bindFocus(FocusHandle* handle, QWidget* field);

    QLineEdit* title_;
    LineEditBinding* titleBinding_;
    QToolButton* save_;
    QToolButton* close_;
    QToolButton* delete_;
    QToolButton* export_;
    QToolButton* print_;
    ArrowKeyGroup* actionKeys_;
    ElidedLine* path_;
    editor::EditorToolbar* toolbar_;
    editor::EditorView* body_;
    editor::FindBar* findBar_;
    spelling::SpellingBinding* spelling_;
    QLabel* readOnlyBar_;
    QWidget* outsideBar_ = nullptr;
    QLabel* outsideText_ = nullptr;
    QPushButton* saveGone_ = nullptr;
    QPushButton* reload_ = nullptr;
    std::weak_ptr<TabResources> shown_;
    QList<QMetaObject::Connection> focusLinks_;
    std::optional<QString> filePath_;
};

} // namespace kelvara
