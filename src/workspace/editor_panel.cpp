#include "editor_panel.h"

#include "editor/editor_toolbar.h"
#include "editor/editor_view.h"
#include "editor/find_bar.h"
#include "elided_line.h"
#include "line_edit_binding.h"
#include "screen_rules.h"
#include "spelling/spell_checker.h"
#include "style/arrow_key_group.h"
#include "style/glyphs.h"
#include "style/material_icons.h"
#include "style/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelvara {

namespace {
constexpr int kIconPx = 20;

} // namespace

EditorPanel::EditorPanel(QWidget* parent)
    : QWidget(parent), title_(new QLineEdit(this)), titleBinding_(new LineEditBinding(title_)),
      save_(iconButton("saveNoteButton", glyphs::kSave, theme::kAccent, tr("Save Note"))),
      close_(iconButton("closeNoteButton", glyphs::kCancel, theme::kDestructive, tr("Close"))),
      delete_(
          iconButton("deleteNoteButton", glyphs::kDelete, theme::kDestructive, tr("Delete Note"))),
      export_(iconButton("exportNoteButton", glyphs::kExport, theme::kAccent, tr("Export\u2026"))),
      print_(iconButton("printNoteButton", glyphs::kPrint, theme::kAccent, tr("Print"))),
      actionKeys_(new ArrowKeyGroup(this)), path_(new ElidedLine(this)),
      toolbar_(new editor::EditorToolbar), body_(new editor::EditorView(this)),
      findBar_(new editor::FindBar(body_, this, this)),
      spelling_(new spelling::SpellingBinding(body_)), readOnlyBar_(new QLabel(this)) {
    setObjectName(QStringLiteral("editorPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    title_->setObjectName(QStringLiteral("noteTitleField"));
    title_->setPlaceholderText(tr("Enter note title"));
    title_->setAccessibleName(tr("Note title"));
    QFont titleFont = title_->font();
    titleFont.setPixelSize(14);
    titleFont.setBold(true);
    title_->setFont(titleFont);
    title_->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 4px; padding: 10px 12px; "
                       "background: transparent; }"
                       "QLineEdit:focus { border: 1px solid %2; }")
            .arg(theme::kGrey500.name(), theme::kTitleFocus.name()));
    title_->setProperty(theme::kOwnFocusMark, true);
    // The tip stays "Close"; a reader needs to know what closes, since dialogs have a "Close".
    close_->setAccessibleName(tr("Close note"));
    connect(title_, &QLineEdit::returnPressed, this,
            [this] { body_->setFocus(Qt::OtherFocusReason); });

    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(0);
    titleRow->addWidget(title_, 1);
    titleRow->addWidget(save_);
    titleRow->addWidget(close_);
    titleRow->addWidget(delete_);
    // Hidden for a note never saved, its room kept: the title field keeps its width when the
    // button comes with the first save.
    QSizePolicy keep = delete_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    delete_->setSizePolicy(keep);
    titleRow->addWidget(export_);
    titleRow->addWidget(print_);
    // Printing straight away or looking at the pages first: one button, two choices.
    auto* printMenu = new QMenu(print_);
    printMenu->setAccessibleName(tr("Print"));
    QAction* printNow = printMenu->addAction(tr("Print\u2026"));
    printNow->setObjectName(QStringLiteral("printAction"));
    QAction* preview = printMenu->addAction(tr("Print Preview\u2026"));
    preview->setObjectName(QStringLiteral("printPreviewAction"));
    print_->setMenu(printMenu);
    print_->setPopupMode(QToolButton::InstantPopup);
    print_->setStyleSheet(print_->styleSheet() +
                          QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    connect(export_, &QToolButton::clicked, this, &EditorPanel::exportRequested);
    connect(printNow, &QAction::triggered, this, &EditorPanel::printRequested);
    connect(preview, &QAction::triggered, this, &EditorPanel::printPreviewRequested);
    connect(save_, &QToolButton::clicked, this, &EditorPanel::saveRequested);
    connect(close_, &QToolButton::clicked, this, &EditorPanel::closeRequested);
    connect(delete_, &QToolButton::clicked, this, &EditorPanel::deleteRequested);

    path_->setObjectName(QStringLiteral("notePathLine"));
    QFont pathFont = path_->font();
    pathFont.setPixelSize(12);
    pathFont.setItalic(true);
    path_->setFont(pathFont);
    path_->setColor(theme::kGrey500);

    toolbar_->setParent(this);
    // The note's buttons are one stop for Tab, as the toolbar below them is.
    actionKeys_->setControls({save_, close_, delete_, export_, print_});

    body_->setObjectName(QStringLiteral("noteBody"));
    body_->setAccessibleName(tr("Note body"));
    body_->setFrameShape(QFrame::NoFrame);
    body_->setStyleSheet(QStringLiteral("QTextEdit { padding: 8px; border: none; }"));
    QFont bodyFont = body_->font();
    bodyFont.setPixelSize(14);
    body_->setFont(bodyFont);
    QPalette bodyPalette = body_->palette();
    bodyPalette.setColor(QPalette::Text, Qt::black);
    body_->setPalette(bodyPalette);

    column->addLayout(titleRow);
    column->addSpacing(4);
    column->addWidget(path_);
    column->addSpacing(12);
    column->addWidget(toolbar_);
    column->addSpacing(8);
    column->addWidget(findBar_);
    readOnlyBar_->setObjectName(QStringLiteral("readOnlyBar"));
    readOnlyBar_->setText(
        tr("This note is too complex to edit here; it is shown as plain text, read-only"));
    readOnlyBar_->setAccessibleName(readOnlyBar_->text());
    readOnlyBar_->setWordWrap(true);
    readOnlyBar_->setStyleSheet(
        QStringLiteral(
            "QLabel { background: %1; color: %2; padding: 6px 8px; border-radius: 4px; }")
            .arg(theme::kNoticeBackground.name(), theme::kNoticeText.name()));
    readOnlyBar_->hide();
    column->addWidget(readOnlyBar_);
    buildOutsideBar();
    column->addWidget(outsideBar_);
    column->addWidget(body_, 1);

    // The toolbar was made apart and put in its row afterwards, which left its controls at
    // the end of the chain, behind the body that keeps Tab: they come before the body, as on
    // screen.
    toolbar_->keys()->chainAfter(actionKeys_->chainAfter(title_));
    showNote(nullptr);
}

QToolButton* EditorPanel::iconButton(const char* objectName, char16_t glyph, const QColor& color,
                                     const QString& tip) {
    auto* button = new QToolButton(this);
    button->setObjectName(QLatin1String(objectName));
    button->setText(QString(QChar(glyph)));
    button->setFont(materialIconsFont(kIconPx));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::TabFocus);
    button->setFixedSize(40, 40);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 20px; "
                                         "background: transparent; color: %1; }"
                                         "QToolButton:hover { background: %2; }")
                              .arg(color.name(), theme::css(theme::kHoverShade)));
    return button;
}

void EditorPanel::unbindShown() {
    // The fields go to another tab: focus requests for this one wait for its next showing.
    for (const QMetaObject::Connection& link : std::as_const(focusLinks_))
        disconnect(link);
    focusLinks_.clear();
    if (std::shared_ptr<TabResources> previous = shown_.lock()) {
        previous->titleFocusNode()->setShown(false);
        previous->descriptionFocusNode()->setShown(false);
    }
    shown_.reset();
}

void EditorPanel::bindFocus(FocusHandle* handle, QWidget* field) {
    handle->setShown(true);
    focusLinks_.append(connect(handle, &FocusHandle::focusRequested, field,
                               [field] { field->setFocus(Qt::OtherFocusReason); }));
    if (handle->takePendingRequest())
        field->setFocus(Qt::OtherFocusReason);
}

void EditorPanel::buildOutsideBar() {
    outsideBar_ = new QWidget(this);
    outsideBar_->setObjectName(QStringLiteral("outsideChangeBar"));
    outsideBar_->setAttribute(Qt::WA_StyledBackground);
    outsideBar_->setStyleSheet(QStringLiteral("#outsideChangeBar { background: %1; }")
                                   .arg(theme::kNoticeBackground.name()));
    auto* row = new QHBoxLayout(outsideBar_);
    row->setContentsMargins(12, 6, 12, 6);
    auto* text = new QLabel;
    outsideText_ = text;
    text->setWordWrap(true);
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, theme::kNoticeText);
    text->setPalette(palette);
    reload_ = new QPushButton(tr("Reload"));
    reload_->setObjectName(QStringLiteral("reloadButton"));
    reload_->setAccessibleName(tr("Reload the note as it is on the disk"));
    // A note gone from the disk has nothing to reload: its text is kept by saving it, which
    // asks whether to put it back or save it as a copy.
    saveGone_ = new QPushButton(tr("Save…"));
    saveGone_->setObjectName(QStringLiteral("saveGoneButton"));
    saveGone_->setAccessibleName(tr("Save the text shown here again or as a copy"));
    row->addWidget(text, 1);
    row->addWidget(reload_);
    row->addWidget(saveGone_);
    outsideBar_->hide();
    connect(reload_, &QPushButton::clicked, this, &EditorPanel::reloadRequested);
    connect(saveGone_, &QPushButton::clicked, this, &EditorPanel::saveRequested);
}

void EditorPanel::showDiskState(DiskState state) {
    outsideBar_->setVisible(state != DiskState::Unchanged);
    if (state == DiskState::Unchanged)
        return;
    const bool gone = state == DiskState::Gone;
    outsideText_->setText(
        gone ? tr("This note was deleted or moved outside Kelvara, maybe on another device.")
             : tr("This note was changed outside Kelvara, maybe on another device."));
    reload_->setVisible(!gone);
    saveGone_->setVisible(gone);
    reload_->setAccessibleDescription(outsideText_->text());
    saveGone_->setAccessibleDescription(outsideText_->text());
}

void EditorPanel::showNote(const OpenNote* shown) {
    // Binding may move a caret, which installs a new record: keep a copy of this one.
    const std::optional<OpenNote> copy =
        shown ? std::optional<OpenNote>(*shown) : std::optional<OpenNote>();
    const OpenNote* note = copy ? &*copy : nullptr;
    if (note == nullptr || note->resources == nullptr || note->resources->isReleased()) {
        unbindShown();
        filePath_.reset();
        titleBinding_->setController(nullptr);
        body_->setController(nullptr);
        spelling_->follow();
        toolbar_->setController(nullptr);
        delete_->setVisible(false);
        path_->setText(QString());
        findBar_->followView();
        readOnlyBar_->hide();
        outsideBar_->hide();
        toolbar_->setEnabled(true);
        title_->setReadOnly(false);
        findBar_->setEnabled(true);
        return;
    }
    if (shown_.lock() != note->resources) {
        unbindShown();
        shown_ = note->resources;
        titleBinding_->setController(note->titleController());
        body_->setController(note->editorController());
        spelling_->follow();
        toolbar_->setController(note->editorController());
        // Requests made while the fields showed nothing wait on the handles; when both do (a
        // new note asks for the body, then for its title) the title, asked last, wins.
        bindFocus(note->descriptionFocusNode(), body_);
        bindFocus(note->titleFocusNode(), title_);
        findBar_->followView();
    }
    filePath_ = note->filePath;
    // A note shown as a plain-text stand-in changes neither its body nor its name here.
    const bool readOnly = note->editorController()->isReadOnly();
    readOnlyBar_->setVisible(readOnly);
    showDiskState(note->resources->diskState());
    toolbar_->setEnabled(!readOnly);
    title_->setReadOnly(readOnly);
    findBar_->setEnabled(!readOnly);
    delete_->setVisible(note->note.has_value());
    path_->setText(pathLineText(note->filePath, note->titleController()->text()));
}

} // namespace kelvara
