#pragma once

#include "core/note.h"
#include "dialogs/dialog_card.h"

#include <functional>

class QLabel;
class QPushButton;

namespace kelvara {

class SecretField;

// Asks for the password of a stored note and proves it by deciphering the note's content.
// `onVerified` receives the deciphered text once, after the dialog has closed; the password
// itself is neither passed on nor kept.
class VerifyPasswordForm : public DialogCard {
    Q_OBJECT

public:
    using VerifiedAction = std::function<void(const QString& plainText)>;

    VerifyPasswordForm(Note note, VerifiedAction onVerified, QWidget* parent = nullptr);
    ~VerifyPasswordForm() override;

    // Shows a new form over the window holding `context`; a click outside acts like Cancel.
    static VerifyPasswordForm* open(QWidget* context, Note note, VerifiedAction onVerified);

    // The name the prompt line shows: the file name of `note.filePath`, else the title.
    static QString displayName(const Note& note);

    SecretField* passwordField() const { return password_; }
    QLabel* promptLabel() const { return prompt_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* confirmButton() const { return confirm_; }

    void _submit();

protected:
    void clearInput() override;

private:
    std::optional<QString> _verifyPassword(const QString& password) const;

    Note note_;
    VerifiedAction onVerified_;
    QLabel* prompt_;
    SecretField* password_;
    QPushButton* cancel_;
    QPushButton* confirm_;
};

} // namespace kelvara
