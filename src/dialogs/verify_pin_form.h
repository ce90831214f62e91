#pragma once

#include "dialogs/dialog_card.h"

#include <functional>

class QLabel;
class QPushButton;

namespace kelvara {

class SecretField;

// Guards a deletion: shows a six-digit code and calls `onVerified` once, after the dialog has
// closed, when the user typed that code back exactly. Tries are unlimited.
class VerifyPinForm : public DialogCard {
    Q_OBJECT

public:
    using VerifiedAction = std::function<void()>;

    VerifyPinForm(QString itemName, QString pin, VerifiedAction onVerified,
                  QWidget* parent = nullptr);
    ~VerifyPinForm() override;

    // Shows a new form over the window holding `context`; a click outside acts like Cancel.
    static VerifyPinForm* open(QWidget* context, QString itemName, QString pin,
                               VerifiedAction onVerified);

    SecretField* pinField() const { return field_; }
    QLabel* promptLabel() const { return prompt_; }
    QLabel* pinLabel() const { return pinLabel_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* confirmButton() const { return confirm_; }

    void _submit();

protected:
    void clearInput() override;

private:
    bool _verifyPin(const QString& typed) const { return typed == pin_; }

    QString itemName_;
    QString pin_;
    VerifiedAction onVerified_;
    QLabel* prompt_;
    QLabel* pinLabel_;
    SecretField* field_;
    QPushButton* cancel_;
    QPushButton* confirm_;
};

} // namespace kelvara
