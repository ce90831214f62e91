#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;

namespace kelvara {

// The plain question card shared by the confirmation and unsaved-changes dialogs: a header
// band with the title and a close cross, the message, and a row of buttons at the right. It
// is never wider than 30 % of its window.
class PromptCard : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMaxWidthFraction = 0.30;

    PromptCard(const QString& title, const QString& message, QWidget* parent = nullptr);

    QToolButton* closeButton() const { return close_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* messageLabel() const { return message_; }

protected:
    QHBoxLayout* buttonRow() const { return buttons_; }
    // A flat button whose label is drawn in `color`.
    QPushButton* addTextButton(const QString& objectName, const QString& text, const QColor& color,
                               bool semiBold);
    // A filled button with a white label.
    QPushButton* addFilledButton(const QString& objectName, const QString& text,
                                 const QColor& background);
    // Removes the card from its window's overlay; safe to call twice.
    void closeSelf();

    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followWindowWidth();

    QLabel* title_;
    QLabel* message_;
    QToolButton* close_;
    QHBoxLayout* buttons_;
    QWidget* header_;
    QWidget* watchedWindow_ = nullptr;
};

} // namespace kelvara
