#pragma once

#include "core/note.h"
#include "dialogs/verify_form.h"

#include <functional>
#include <optional>

namespace kelvara {

// Asks for the password of a stored note and proves it by deciphering the note's content.
// `onVerified` receives the deciphered text once, after the dialog has closed; the password
// itself is neither passed on nor kept (see openDeferred for a caller that deciphers it).
class VerifyPasswordForm : public VerifyForm {
    Q_OBJECT

public:
    using VerifiedAction = std::function<void(const QString& plainText)>;

    VerifyPasswordForm(Note note, VerifiedAction onVerified, QWidget* parent = nullptr);
    ~VerifyPasswordForm() override;

    // Shows a new form over the window holding `context`; a click outside acts like Cancel.
    static VerifyPasswordForm* open(QWidget* context, Note note, VerifiedAction onVerified);

    // The same for a note its caller deciphers away from the window, on a worker: the form
    // refuses only what needs no deciphering (an empty field, content no password opens), then
    // closes and hands the typed password to `onTyped`, once. A password that fails is the
    // caller's to tell, by opening the form again with `refusal` shown under its field.
    using TypedAction = std::function<void(const QString& password)>;
    static VerifyPasswordForm* openDeferred(QWidget* context, Note note, TypedAction onTyped,
                                            const QString& refusal = {});
    // What the form says of a password that does not open the note.
    static QString wrongPasswordMessage();

    // The name the prompt line shows: the file name of `note.filePath`, else the title.
    static QString displayName(const Note& note);

    SecretField* passwordField() const { return field(); }

protected:
    QString emptyMessage() const override;
    std::function<void()> verify(const QString& typed, QString& error) const override;

private:
    std::optional<QString> _verifyPassword(const QString& password) const;
    // Whether the content cannot be a note under any password: empty, not Base64, or not a
    // whole number of cipher blocks.
    bool contentIsDamaged() const;

    Note note_;
    VerifiedAction onVerified_;
    TypedAction onTyped_;
};

} // namespace kelvara
