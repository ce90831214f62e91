#include "editor_toolbar.h"

#include "editor_controller.h"
#include "editor_format.h"
#include "link_prompt.h"
#include "style/material_icons.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace kelvara::editor {

namespace {

struct PaletteColour {
    const char* name;
    quint32 argb;
};

// The primary (500) shades of Material Design, in the order the palette shows them.
constexpr PaletteColour kPalette[] = {
    {"Indigo", 0xFF3F51B5}, {"Blue", 0xFF2196F3}, {"Cyan", 0xFF00BCD4},   {"Teal", 0xFF009688},
    {"Green", 0xFF4CAF50},  {"Lime", 0xFFCDDC39}, {"Yellow", 0xFFFFEB3B}, {"Amber", 0xFFFFC107},
    {"Orange", 0xFFFF9800}, {"Red", 0xFFF44336},  {"Pink", 0xFFE91E63},   {"Purple", 0xFF9C27B0},
    {"Brown", 0xFF795548},  {"Grey", 0xFF9E9E9E}, {"White", 0xFFFFFFFF},  {"Black", 0xFF000000},
};

QIcon swatch(quint32 argb) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(0x9E, 0x9E, 0x9E));
    painter.setBrush(QColor::fromRgba(argb));
    painter.drawRect(QRectF(0.5, 0.5, 15, 15));
    return QIcon(pixmap);
}

} // namespace

EditorToolbar::EditorToolbar(QWidget* parent) : EditorToolbar(nullptr, parent) {}

EditorToolbar::EditorToolbar(EditorController* controller, QWidget* parent)
    : QWidget(parent), linkPrompt_(new LinkPrompt(this)) {
    setFixedHeight(48);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(2);
    auto run = [this](auto command) {
        return [this, command] {
            if (controller_)
                command(*controller_);
        };
    };

    addButton(layout, "bold", "format_bold", QStringLiteral("Bold"), true,
              run([](EditorController& c) { c.toggleInline("b"); }));
    addButton(layout, "italic", "format_italic", QStringLiteral("Italic"), true,
              run([](EditorController& c) { c.toggleInline("i"); }));
    addButton(layout, "underline", "format_underlined", QStringLiteral("Underline"), true,
              run([](EditorController& c) { c.toggleInline("u"); }));
    addButton(layout, "strikethrough", "format_strikethrough", QStringLiteral("Strikethrough"),
              true, run([](EditorController& c) { c.toggleInline("s"); }));
    addColourButton(layout, "textColour", "format_color_text", QStringLiteral("Text color"), "fg",
                    QStringLiteral("Automatic"));
    addColourButton(layout, "backgroundColour", "format_color_fill",
                    QStringLiteral("Background color"), "bg", QStringLiteral("No color"));
    addButton(layout, "inlineCode", "code", QStringLiteral("Inline code"), true,
              run([](EditorController& c) { c.toggleInline("c"); }));
    addDivider(layout);

    addButton(layout, "rightToLeft", "format_textdirection_r_to_l",
              QStringLiteral("Text direction"), true,
              run([](EditorController& c) { c.toggleRightToLeft(); }));
    addDivider(layout);

    addButton(layout, "alignLeft", "format_align_left", QStringLiteral("Align left"), true,
              run([](EditorController& c) { c.setAlignment(LineAlignment::Left); }));
    addButton(layout, "alignCenter", "format_align_center", QStringLiteral("Align center"), true,
              run([](EditorController& c) { c.setAlignment(LineAlignment::Center); }));
    addButton(layout, "alignRight", "format_align_right", QStringLiteral("Align right"), true,
              run([](EditorController& c) { c.setAlignment(LineAlignment::Right); }));
    addButton(layout, "justify", "format_align_justify", QStringLiteral("Justify"), true,
              run([](EditorController& c) { c.setAlignment(LineAlignment::Justify); }));
    addDivider(layout);

    addButton(layout, "indentDecrease", "format_indent_decrease", QStringLiteral("Decrease indent"),
              false, run([](EditorController& c) { c.changeIndent(-1); }));
    addButton(layout, "indentIncrease", "format_indent_increase", QStringLiteral("Increase indent"),
              false, run([](EditorController& c) { c.changeIndent(1); }));
    addDivider(layout);

    heading_ = new QComboBox(this);
    heading_->setObjectName(QStringLiteral("heading"));
    heading_->setToolTip(QStringLiteral("Heading"));
    heading_->setAccessibleName(QStringLiteral("Heading"));
    heading_->setFocusPolicy(Qt::TabFocus);
    heading_->addItem(QStringLiteral("Normal"));
    for (int level = 1; level <= 6; ++level)
        heading_->addItem(QStringLiteral("Heading %1").arg(level));
    connect(heading_, &QComboBox::activated, this, [this](int level) {
        if (controller_)
            controller_->setHeading(level);
    });
    layout->addWidget(heading_);
    addDivider(layout);

    addButton(layout, "numberedList", "format_list_numbered", QStringLiteral("Numbered list"), true,
              run([](EditorController& c) { c.toggleBlock("ol"); }));
    addButton(layout, "bulletList", "format_list_bulleted", QStringLiteral("Bullet list"), true,
              run([](EditorController& c) { c.toggleBlock("ul"); }));
    addButton(layout, "checklist", "checklist", QStringLiteral("Checklist"), true,
              run([](EditorController& c) { c.toggleBlock("cl"); }));
    addButton(layout, "codeBlock", "data_object", QStringLiteral("Code block"), true,
              run([](EditorController& c) { c.toggleBlock("code"); }));
    addDivider(layout);

    addButton(layout, "quote", "format_quote", QStringLiteral("Quote"), true,
              run([](EditorController& c) { c.toggleBlock("quote"); }));
    addDivider(layout);

    addButton(layout, "link", "link", QStringLiteral("Link"), true, [this] { openLinkPrompt(); });
    addButton(layout, "horizontalRule", "horizontal_rule", QStringLiteral("Horizontal rule"), false,
              run([](EditorController& c) { c.insertHorizontalRule(); }));
    addDivider(layout);

    addButton(layout, "undo", "undo", QStringLiteral("Undo"), false,
              run([](EditorController& c) { c.undo(); }));
    addButton(layout, "redo", "redo", QStringLiteral("Redo"), false,
              run([](EditorController& c) { c.redo(); }));
    layout->addStretch(1);

    connect(linkPrompt_, &LinkPrompt::accepted, this, [this](const QString& target) {
        if (controller_)
            controller_->setLink(target);
    });
    setController(controller);
}

QToolButton* EditorToolbar::addButton(QHBoxLayout* layout, const char* name, const char* icon,
                                      const QString& tip, bool checkable,
                                      std::function<void()> action) {
    auto* button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QString::fromLatin1(icon));
    button->setFont(materialIconsFont(20));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setCheckable(checkable);
    button->setAutoRaise(true);
    button->setFixedSize(32, 32);
    button->setFocusPolicy(Qt::TabFocus);
    // A toggle shows the document's state, never its own: the click only runs the command and
    // the state comes back through refresh().
    connect(button, &QToolButton::clicked, this, [this, action = std::move(action)] {
        action();
        refresh();
    });
    layout->addWidget(button);
    return button;
}

QToolButton* EditorToolbar::addColourButton(QHBoxLayout* layout, const char* name, const char* icon,
                                            const QString& tip, const char* key,
                                            const QString& emptyLabel) {
    QToolButton* button = addButton(layout, name, icon, tip, false, [] {});
    button->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(button);
    menu->setObjectName(QString::fromLatin1(name) + QStringLiteral("Menu"));
    auto choose = [this, key](std::optional<quint32> argb) {
        return [this, key, argb] {
            if (controller_)
                controller_->setColor(key, argb);
            refresh();
        };
    };
    menu->addAction(emptyLabel, this, choose(std::nullopt));
    menu->addSeparator();
    for (const PaletteColour& colour : kPalette)
        menu->addAction(swatch(colour.argb), QString::fromLatin1(colour.name), this,
                        choose(colour.argb));
    button->setMenu(menu);
    return button;
}

void EditorToolbar::addDivider(QHBoxLayout* layout) {
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedSize(1, 24);
    divider->setStyleSheet(QStringLiteral("color: #d0d0d0;"));
    layout->addSpacing(4);
    layout->addWidget(divider);
    layout->addSpacing(4);
}

void EditorToolbar::setController(EditorController* controller) {
    for (const QMetaObject::Connection& connection : std::as_const(connections_))
        disconnect(connection);
    connections_.clear();
    controller_ = controller && !controller->isReleased() ? controller : nullptr;
    if (controller_) {
        connections_
            << connect(controller_, &EditorController::changed, this, &EditorToolbar::refresh)
            << connect(controller_, &EditorController::undoAvailable, this, &EditorToolbar::refresh)
            << connect(controller_, &EditorController::redoAvailable, this, &EditorToolbar::refresh)
            << connect(controller_, &EditorController::released, this,
                       [this] { setController(nullptr); });
    }
    refresh();
}

void EditorToolbar::openLinkPrompt() {
    refresh();
    if (!controller_)
        return;
    auto* button = findChild<QToolButton*>(QStringLiteral("link"));
    linkPrompt_->open(text(controller_->inlineAttributesAtSelection(), "a"),
                      button->mapToGlobal(QPoint(0, button->height())));
}

void EditorToolbar::refresh() {
    const bool bound = controller_ != nullptr;
    const NoteJson inlineState =
        bound ? controller_->inlineAttributesAtSelection() : NoteJson::object();
    const NoteJson line = bound ? controller_->lineAttributesAtSelection() : NoteJson::object();
    auto set = [this, bound](const char* name, bool checked) {
        auto* button = findChild<QToolButton*>(QString::fromLatin1(name));
        const QSignalBlocker blocker(button);
        button->setEnabled(bound);
        button->setChecked(checked);
    };
    set("bold", flag(inlineState, "b"));
    set("italic", flag(inlineState, "i"));
    set("underline", flag(inlineState, "u"));
    set("strikethrough", flag(inlineState, "s"));
    set("inlineCode", flag(inlineState, "c"));
    set("textColour", false);
    set("backgroundColour", false);
    set("rightToLeft", text(line, "direction") == QLatin1String("rtl"));
    const QString alignment = text(line, "alignment");
    set("alignLeft", alignment.isEmpty());
    set("alignCenter", alignment == QLatin1String("center"));
    set("alignRight", alignment == QLatin1String("right"));
    set("justify", alignment == QLatin1String("justify"));
    set("indentDecrease", false);
    set("indentIncrease", false);
    const QString block = text(line, "block");
    set("numberedList", block == QLatin1String("ol"));
    set("bulletList", block == QLatin1String("ul"));
    set("checklist", block == QLatin1String("cl"));
    set("codeBlock", block == QLatin1String("code"));
    set("quote", block == QLatin1String("quote"));
    set("link", inlineState.contains("a"));
    set("horizontalRule", false);
    set("undo", false);
    set("redo", false);
    findChild<QToolButton*>(QStringLiteral("undo"))->setEnabled(bound && controller_->canUndo());
    findChild<QToolButton*>(QStringLiteral("redo"))->setEnabled(bound && controller_->canRedo());
    const QSignalBlocker blocker(heading_);
    heading_->setEnabled(bound);
    const int level = integer(line, "heading");
    heading_->setCurrentIndex(level >= 1 && level <= 6 ? level : 0);
}

} // namespace kelvara::editor
