#pragma once

#include "tree_styles.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

namespace kelvara {

// The in-place field in which a new sub-folder is named, or a row renamed: entry icon, text
// field, confirm and cancel. Losing the focus keeps it; Escape cancels like the cancel button.
class NewEntryField : public QWidget {
    Q_OBJECT
public:
    explicit NewEntryField(const EditingFieldStyle& style, QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return _edit; }
    QToolButton* confirmButton() const { return _confirm; }
    QToolButton* cancelButton() const { return _cancel; }

    // Makes it the field that renames `name`: the row's own icon, names that say so, and the
    // current name filled in and selected so that typing replaces it.
    void setRenaming(const IconGlyph& icon, const QString& name);

signals:
    void submitted(const QString& text);
    void cancelled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* _icon;
    QLineEdit* _edit;
    QToolButton* _confirm;
    QToolButton* _cancel;
};

} // namespace kelvara
