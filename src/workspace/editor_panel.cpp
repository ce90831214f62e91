#include "editor_panel.h"

#include "editor/editor_toolbar.h"
#include "editor/editor_view.h"
#include "editor/find_bar.h"
#include "elided_line.h"
#include "line_edit_binding.h"
#include "overflow_fade.h"
#include "screen_rules.h"
#include "spelling/spell_checker.h"
#include "style/material_icons.h"
#include "style/theme.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

namespace kelvara {

namespace {
constexpr int kIconPx = 20;
const QColor kSaveBlue = theme::kAccent;
const QColor kRed(0xEA, 0x54, 0x55);
const QColor kPathGrey(0x9E, 0x9E, 0x9E);
constexpr char16_t kSaveGlyph = 0xe161;   // save
constexpr char16_t kCancelGlyph = 0xe5c9; // cancel
constexpr char16_t kDeleteGlyph = 0xe872; // delete

// Whether `widget` is drawn in the row itself, not in a popup (a colour menu) of one of its
// controls: a popup scrolls its own list.
bool liesInRow(const QWidget* widget, const QWidget* row) {
    for (const QWidget* at = widget; at != nullptr && at != row; at = at->parentWidget())
        if (at->isWindow())
            return false;
    return true;
}
constexpr char16_t kExportGlyph = 0xe2c4; // file_download
constexpr char16_t kPrintGlyph = 0xe8ad;  // print
} // namespace

EditorPanel::EditorPanel(QWidget* parent)
    : QWidget(parent), title_(new QLineEdit(this)), titleBinding_(new LineEditBinding(title_)),
      save_(iconButton("saveNoteButton", kSaveGlyph, kSaveBlue, tr("Save Note"))),
      close_(iconButton("closeNoteButton", kCancelGlyph, kRed, tr("Close"))),
      delete_(iconButton("deleteNoteButton", kDeleteGlyph, kRed, tr("Delete Note"))),
      export_(iconButton("exportNoteButton", kExportGlyph, kSaveBlue, tr("Export\u2026"))),
      print_(iconButton("printNoteButton", kPrintGlyph, kSaveBlue, tr("Print"))),
      path_(new ElidedLine(this)), toolbarArea_(new QScrollArea(this)),
      toolbar_(new editor::EditorToolbar), body_(new editor::EditorView(this)),
      findBar_(new editor::FindBar(body_, this, this)),
      spelling_(new spelling::SpellingBinding(body_)) {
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
    title_->setStyleSheet(QStringLiteral(
        "QLineEdit { border: 1px solid #9E9E9E; border-radius: 4px; padding: 10px 12px; "
        "background: transparent; }"
        "QLineEdit:focus { border: 1px solid #673AB7; }"));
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
    path_->setColor(kPathGrey);

    toolbarArea_->setObjectName(QStringLiteral("toolbarRow"));
    toolbarArea_->setFixedHeight(kToolbarHeight);
    toolbarArea_->setFrameShape(QFrame::NoFrame);
    toolbarArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    toolbarArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    toolbarArea_->setWidgetResizable(false);
    toolbarArea_->setFocusPolicy(Qt::NoFocus);
    toolbarArea_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    toolbarArea_->setWidget(toolbar_);
    toolbar_->adjustSize();
    toolbarArea_->viewport()->installEventFilter(this);
    OverflowFade::attach(toolbarArea_, tr("Scroll toolbar left"), tr("Scroll toolbar right"));
    // A control that took the wheel (the heading selector does, even without the focus) would
    // change the note under a user who only meant to scroll the row.
    for (QWidget* control : toolbar_->findChildren<QWidget*>())
        if (liesInRow(control, toolbar_))
            control->installEventFilter(this);
    QScroller::grabGesture(toolbarArea_->viewport(), QScroller::TouchGesture);
    QScrollerProperties props = QScroller::scroller(toolbarArea_->viewport())->scrollerProperties();
    props.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                          QScrollerProperties::OvershootAlwaysOff);
    QScroller::scroller(toolbarArea_->viewport())->setScrollerProperties(props);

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
    column->addWidget(toolbarArea_);
    column->addSpacing(8);
    column->addWidget(findBar_);
    column->addWidget(body_, 1);

    setTabOrder(title_, save_);
    setTabOrder(save_, close_);
    setTabOrder(close_, delete_);
    setTabOrder(delete_, export_);
    setTabOrder(export_, print_);
    // The toolbar was made apart and put in its row afterwards, which left its controls at
    // the end of the chain, behind the body that keeps Tab: they come before the body, as on
    // screen.
    QList<QWidget*> toolbarStops;
    for (QWidget* w = toolbar_->nextInFocusChain(); toolbar_->isAncestorOf(w);
         w = w->nextInFocusChain())
        if (w->focusPolicy() != Qt::NoFocus)
            toolbarStops << w;
    QWidget* previous = print_;
    for (QWidget* stop : toolbarStops) {
        setTabOrder(previous, stop);
        previous = stop;
    }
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
                                         "QToolButton:hover { background: "
                                         "rgba(0, 0, 0, 20); }")
                              .arg(color.name()));
    return button;
}

void EditorPanel::unbindShown() {
    if (std::shared_ptr<TabResources> previous = shown_.lock()) {
        // The fields go to another tab: focus requests for this one wait for its next showing.
        if (previous->titleFocusNode()->boundWidget() == title_)
            previous->titleFocusNode()->bind(nullptr);
        if (previous->descriptionFocusNode()->boundWidget() == body_)
            previous->descriptionFocusNode()->bind(nullptr);
    }
    shown_.reset();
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
        note->descriptionFocusNode()->bind(body_);
        note->titleFocusNode()->bind(title_);
        findBar_->followView();
    }
    filePath_ = note->filePath;
    delete_->setVisible(note->note.has_value());
    path_->setText(pathLineText(note->filePath, note->titleController()->text()));
}

void EditorPanel::scrollToolbarByWheel(int dy) {
    QScrollBar* bar = toolbarArea_->horizontalScrollBar();
    if (!toolbar_->isVisible())
        return;
    bar->setValue(std::clamp(bar->value() + 2 * dy, 0, bar->maximum()));
}

bool EditorPanel::eventFilter(QObject* watched, QEvent* event) {
    const auto* widget = qobject_cast<const QWidget*>(watched);
    if (event->type() == QEvent::Wheel &&
        (watched == toolbarArea_->viewport() || toolbar_->isAncestorOf(widget))) {
        scrollToolbarByWheel(wheelDeltaY(static_cast<QWheelEvent*>(event)));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kelvara
