#include "editor_toolbar.h"

#include "editor_controller.h"
#include "editor_format.h"
#include "link_prompt.h"
#include "style/accessibility.h"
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

    addButton(
        layout, "bold", "format_bold", QStringLiteral("Bold"),
        [](const CaretFormat& f) { return flag(f.inlineState, "b"); },
        run([](EditorController& c) { c.toggleInline("b"); }));
    addButton(
        layout, "italic", "format_italic", QStringLiteral("Italic"),
        [](const CaretFormat& f) { return flag(f.inlineState, "i"); },
        run([](EditorController& c) { c.toggleInline("i"); }));
    addButton(
        layout, "underline", "format_underlined", QStringLiteral("Underline"),
        [](const CaretFormat& f) { return flag(f.inlineState, "u"); },
        run([](EditorController& c) { c.toggleInline("u"); }));
    addButton(
        layout, "strikethrough", "format_strikethrough", QStringLiteral("Strikethrough"),
        [](const CaretFormat& f) { return flag(f.inlineState, "s"); },
        run([](EditorController& c) { c.toggleInline("s"); }));
    addColourButton(layout, "textColour", "format_color_text", QStringLiteral("Text color"), "fg",
                    QStringLiteral("Automatic"));
    addColourButton(layout, "backgroundColour", "format_color_fill",
                    QStringLiteral("Background color"), "bg", QStringLiteral("No color"));
    addButton(
        layout, "inlineCode", "code", QStringLiteral("Inline code"),
        [](const CaretFormat& f) { return flag(f.inlineState, "c"); },
        run([](EditorController& c) { c.toggleInline("c"); }));
    addDivider(layout);

    addButton(
        layout, "rightToLeft", "format_textdirection_r_to_l", QStringLiteral("Text direction"),
        [](const CaretFormat& f) { return f.direction == QLatin1String("rtl"); },
        run([](EditorController& c) { c.toggleRightToLeft(); }));
    addDivider(layout);

    addButton(
        layout, "alignLeft", "format_align_left", QStringLiteral("Align left"),
        [](const CaretFormat& f) { return f.alignment.isEmpty(); },
        run([](EditorController& c) { c.setAlignment(LineAlignment::Left); }));
    addButton(
        layout, "alignCenter", "format_align_center", QStringLiteral("Align center"),
        [](const CaretFormat& f) { return f.alignment == QLatin1String("center"); },
        run([](EditorController& c) { c.setAlignment(LineAlignment::Center); }));
    addButton(
        layout, "alignRight", "format_align_right", QStringLiteral("Align right"),
        [](const CaretFormat& f) { return f.alignment == QLatin1String("right"); },
        run([](EditorController& c) { c.setAlignment(LineAlignment::Right); }));
    addButton(
        layout, "justify", "format_align_justify", QStringLiteral("Justify"),
        [](const CaretFormat& f) { return f.alignment == QLatin1String("justify"); },
        run([](EditorController& c) { c.setAlignment(LineAlignment::Justify); }));
    addDivider(layout);

    addButton(layout, "indentDecrease", "format_indent_decrease", QStringLiteral("Decrease indent"),
              nullptr, run([](EditorController& c) { c.changeIndent(-1); }));
    addButton(layout, "indentIncrease", "format_indent_increase", QStringLiteral("Increase indent"),
              nullptr, run([](EditorController& c) { c.changeIndent(1); }));
    addDivider(layout);

    heading_ = new QComboBox(this);
    // Read out as "Heading", then its value; a plain combo box here is named by its value.
    a11y::setRole(heading_, QAccessible::ComboBox);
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

    addButton(
        layout, "numberedList", "format_list_numbered", QStringLiteral("Numbered list"),
        [](const CaretFormat& f) { return f.block == QLatin1String("ol"); },
        run([](EditorController& c) { c.toggleBlock("ol"); }));
    addButton(
        layout, "bulletList", "format_list_bulleted", QStringLiteral("Bullet list"),
        [](const CaretFormat& f) { return f.block == QLatin1String("ul"); },
        run([](EditorController& c) { c.toggleBlock("ul"); }));
    addButton(
        layout, "checklist", "checklist", QStringLiteral("Checklist"),
        [](const CaretFormat& f) { return f.block == QLatin1String("cl"); },
        run([](EditorController& c) { c.toggleBlock("cl"); }));
    addButton(
        layout, "codeBlock", "data_object", QStringLiteral("Code block"),
        [](const CaretFormat& f) { return f.block == QLatin1String("code"); },
        run([](EditorController& c) { c.toggleBlock("code"); }));
    addDivider(layout);

    addButton(
        layout, "quote", "format_quote", QStringLiteral("Quote"),
        [](const CaretFormat& f) { return f.block == QLatin1String("quote"); },
        run([](EditorController& c) { c.toggleBlock("quote"); }));
    addDivider(layout);

    link_ = addButton(
        layout, "link", "link", QStringLiteral("Link"),
        [](const CaretFormat& f) { return f.inlineState.contains("a"); },
        [this] { openLinkPrompt(); });
    addButton(layout, "horizontalRule", "horizontal_rule", QStringLiteral("Horizontal rule"),
              nullptr, run([](EditorController& c) { c.insertHorizontalRule(); }));
    addDivider(layout);

    undo_ = addButton(layout, "undo", "undo", QStringLiteral("Undo"), nullptr,
                      run([](EditorController& c) { c.undo(); }));
    redo_ = addButton(layout, "redo", "redo", QStringLiteral("Redo"), nullptr,
                      run([](EditorController& c) { c.redo(); }));
    layout->addStretch(1);

    connect(linkPrompt_, &LinkPrompt::accepted, this, [this](const QString& target) {
        if (controller_)
            controller_->setLink(target);
    });
    setController(controller);
}

QToolButton* EditorToolbar::addButton(QHBoxLayout* layout, const char* name, const char* icon,
                                      const QString& tip, CheckedWhen checkedWhen,
                                      std::function<void()> action) {
    auto* button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QString::fromLatin1(icon));
    button->setFont(materialIconsFont(20));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setCheckable(checkedWhen != nullptr);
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
    buttons_.emplace_back(button, checkedWhen);
    return button;
}

QToolButton* EditorToolbar::addColourButton(QHBoxLayout* layout, const char* name, const char* icon,
                                            const QString& tip, const char* key,
                                            const QString& emptyLabel) {
    QToolButton* button = addButton(layout, name, icon, tip, nullptr, [] {});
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
    linkPrompt_->open(text(controller_->inlineAttributesAtSelection(), "a"),
                      link_->mapToGlobal(QPoint(0, link_->height())));
}

void EditorToolbar::refresh() {
    const bool bound = controller_ != nullptr;
    CaretFormat caret;
    if (bound) {
        caret.inlineState = controller_->inlineAttributesAtSelection();
        caret.line = controller_->lineAttributesAtSelection();
    }
    caret.direction = text(caret.line, "direction");
    caret.alignment = text(caret.line, "alignment");
    caret.block = text(caret.line, "block");
    for (const auto& [button, checkedWhen] : buttons_) {
        const QSignalBlocker blocker(button);
        button->setEnabled(bound);
        button->setChecked(checkedWhen && checkedWhen(caret));
    }
    undo_->setEnabled(bound && controller_->canUndo());
    redo_->setEnabled(bound && controller_->canRedo());
    const QSignalBlocker blocker(heading_);
    heading_->setEnabled(bound);
    const int level = integer(caret.line, "heading");
    heading_->setCurrentIndex(level >= 1 && level <= 6 ? level : 0);
}

} // namespace kelvara::editor
