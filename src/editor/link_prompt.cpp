#include "link_prompt.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace kelvara::editor {

LinkPrompt::LinkPrompt(QWidget* parent) : QFrame(parent, Qt::Popup), field_(new QLineEdit(this)) {
    setObjectName(QStringLiteral("linkPrompt"));
    setFrameShape(QFrame::StyledPanel);
    field_->setObjectName(QStringLiteral("linkField"));
    field_->setPlaceholderText(QStringLiteral("Link address"));
    field_->setMinimumWidth(260);
    auto* apply = new QPushButton(QStringLiteral("Apply"), this);
    apply->setObjectName(QStringLiteral("linkApply"));
    auto* remove = new QPushButton(QStringLiteral("Remove"), this);
    remove->setObjectName(QStringLiteral("linkRemove"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(field_);
    layout->addWidget(apply);
    layout->addWidget(remove);
    auto accept = [this] {
        const QString target = field_->text();
        hide();
        emit accepted(target);
    };
    connect(field_, &QLineEdit::returnPressed, this, accept);
    connect(apply, &QPushButton::clicked, this, accept);
    connect(remove, &QPushButton::clicked, this, [this] {
        hide();
        emit accepted(QString());
    });
}

void LinkPrompt::open(const QString& current, const QPoint& globalPosition) {
    field_->setText(current);
    field_->selectAll();
    move(globalPosition);
    show();
    field_->setFocus(Qt::PopupFocusReason);
}

} // namespace kelvara::editor
