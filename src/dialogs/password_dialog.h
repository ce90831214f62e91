#pragma once

#include "dialogs/dialog_card.h"

#include <functional>

class QPushButton;
class QStackedWidget;

namespace kelvara {

class SecretField;

// Asks for the password a note is saved under: typed twice, 8 to 24 UTF-16 units, nothing
// trimmed. The only result is one call of `onPasswordSet`; the dialog neither enciphers nor
// keeps anything, and it wipes both fields when it closes.
class PasswordDialog : public DialogCard {
    Q_OBJECT

public:
    using PasswordAction = std::function<void(const QString& password)>;

    explicit PasswordDialog(PasswordAction onPasswordSet, QWidget* parent = nullptr);
    ~PasswordDialog() override;

    // Shows a new dialog over the window holding `context`; a click outside acts like Cancel.
    static PasswordDialog* open(QWidget* context, PasswordAction onPasswordSet);

    SecretField* passwordField() const { return password_; }
    SecretField* confirmField() const { return confirm_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* saveButton() const { return save_; }
    bool isSubmitting() const { return submitting_; }

    // Checks both fields; on success hands the password on and closes.
    void _submit();

    // The message each field shows on submit, or an empty text when it is valid.
    static QString passwordError(const QString& password);
    static QString confirmationError(const QString& password, const QString& confirmation);

protected:
    void clearInput() override;
    void showEvent(QShowEvent* event) override;

private:
    bool validate();

    PasswordAction onPasswordSet_;
    SecretField* password_;
    SecretField* confirm_;
    QStackedWidget* actions_;
    QPushButton* cancel_;
    QPushButton* save_;
    bool submitting_ = false;
    bool focusedAfterFirstFrame_ = false;
};

} // namespace kelvara
