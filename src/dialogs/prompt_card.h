#pragma once

#include "dialogs/dialog_card.h"

class QHBoxLayout;
class QLabel;

namespace kelvara {

// The plain question card of the confirmation and unsaved-changes dialogs: the message and a
// row of buttons at the right. Unlike the other cards it is as wide as its text asks, but
// never wider than 30 % of its window.
class PromptCard : public DialogCard {
    Q_OBJECT
public:
    static constexpr double kMaxWidthFraction = 0.30;

    PromptCard(const QString& title, const QString& message, QWidget* parent = nullptr);

    QLabel* messageLabel() const { return message_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    QHBoxLayout* buttonRow() const { return buttons_; }
    // A flat button whose label is drawn in `colour`, added to the button row.
    QPushButton* addTextButton(const QString& objectName, const QString& text, const QColor& colour,
                               bool semiBold);
    // A filled button with a white label, added to the button row.
    QPushButton* addFilledButton(const QString& objectName, const QString& text,
                                 const QColor& background);

private:
    int widthLimit() const;

    QLabel* message_;
    QHBoxLayout* buttons_;
};

} // namespace kelvara
