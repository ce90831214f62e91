#include "sync_ignore_bar.h"

#include "core/errors.h"
#include "session/sync_ignore_offer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace kelvara {

SyncIgnoreBar::SyncIgnoreBar(SyncIgnoreOffer* offer, QWidget* parent)
    : QFrame(parent), offer_(offer) {
    setObjectName(QStringLiteral("syncIgnoreBar"));
    setAccessibleName(tr("Syncthing"));
    setStyleSheet(QStringLiteral("#syncIgnoreBar { background: #FFF8E1; border-bottom: 1px solid "
                                 "#FFE082; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(8);
    message_ = new QLabel(tr("Syncthing syncs this folder. A temporary file left by an interrupted "
                             "save would reach your other devices: add Kelvara's pattern to "
                             ".stignore to keep such files on this device?"),
                          this);
    message_->setWordWrap(true);
    row->addWidget(message_, 1);
    add_ = new QPushButton(tr("Add"), this);
    add_->setObjectName(QStringLiteral("syncIgnoreAddButton"));
    add_->setAccessibleName(tr("Add the pattern to .stignore"));
    dismiss_ = new QPushButton(tr("Dismiss"), this);
    dismiss_->setObjectName(QStringLiteral("syncIgnoreDismissButton"));
    for (QPushButton* button : {add_, dismiss_}) {
        button->setFocusPolicy(Qt::StrongFocus);
        button->setAutoDefault(true);
        button->setCursor(Qt::PointingHandCursor);
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
    connect(add_, &QPushButton::clicked, this, [this] {
        try {
            offer_->add(root_);
            emit added();
        } catch (const std::exception& e) {
            emit failed(tr("Error adding to .stignore: ") + errorText(e));
        }
    });
    connect(dismiss_, &QPushButton::clicked, this, [this] { offer_->dismiss(root_); });
    connect(offer_, &SyncIgnoreOffer::changed, this, &SyncIgnoreBar::refresh);
    hide();
}

void SyncIgnoreBar::setRoot(const QString& root) {
    if (root == root_)
        return;
    root_ = root;
    refresh();
}

void SyncIgnoreBar::refresh() {
    const bool offered = offer_->isOffered(root_);
    // The focus leaves with the bar to where it would go next, never to nowhere.
    if (!offered && isVisible() && isAncestorOf(focusWidget()))
        focusNextChild();
    setVisible(offered);
}

} // namespace kelvara
