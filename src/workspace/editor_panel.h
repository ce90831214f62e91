#pragma once

#include "state/open_note.h"

#include <QWidget>
#include <memory>

class QLineEdit;
class QScrollArea;
class QToolButton;

namespace kelvara {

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
// toolbar in a sideways scrolling row, and its body. It binds its fields to the tab it shows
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
    QScrollArea* toolbarArea() const { return toolbarArea_; }
    editor::EditorToolbar* toolbar() const { return toolbar_; }
    editor::EditorView* body() const { return body_; }
    // Find and replace in the shown note, above its body.
    editor::FindBar* findBar() const { return findBar_; }
    spelling::SpellingBinding* spelling() const { return spelling_; }

    // What a wheel signal of vertical delta `dy` over the toolbar row does.
    void scrollToolbarByWheel(int dy);

signals:
    void saveRequested();
    void closeRequested();
    void deleteRequested();
    void exportRequested();
    void printRequested();
    void printPreviewRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolButton* iconButton(const char* objectName, char16_t glyph, const QColor& color,
                            const QString& tip);
    void unbindShown();

    QLineEdit* title_;
    LineEditBinding* titleBinding_;
    QToolButton* save_;
    QToolButton* close_;
    QToolButton* delete_;
    QToolButton* export_;
    QToolButton* print_;
    ElidedLine* path_;
    QScrollArea* toolbarArea_;
    editor::EditorToolbar* toolbar_;
    editor::EditorView* body_;
    editor::FindBar* findBar_;
    spelling::SpellingBinding* spelling_;
    std::weak_ptr<TabResources> shown_;
    std::optional<QString> filePath_;
};

} // namespace kelvara
