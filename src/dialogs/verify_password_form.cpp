#include "dialogs/verify_password_form.h"

#include "core/encryption_service.h"
#include "core/paths.h"
#include "dialogs/secret_field.h"

#include <QFileInfo>
#include <QVBoxLayout>

namespace kelvara {

VerifyPasswordForm::VerifyPasswordForm(Note note, VerifiedAction onVerified, QWidget* parent)
    : VerifyForm(tr("Verify Password"), tr("Enter the password for "), displayName(note), parent),
      note_(std::move(note)), onVerified_(std::move(onVerified)) {
    setObjectName(QStringLiteral("verifyPasswordForm"));
    body()->addSpacing(16);
    auto* password = new SecretField(tr("Password"), tr("password"));
    password->setObjectName(QStringLiteral("passwordField"));
    addField(password);
}

VerifyPasswordForm::~VerifyPasswordForm() = default;

VerifyPasswordForm* VerifyPasswordForm::open(QWidget* context, Note note,
                                             VerifiedAction onVerified) {
    auto* form = new VerifyPasswordForm(std::move(note), std::move(onVerified));
    showDismissible(context, form);
    return form;
}

VerifyPasswordForm* VerifyPasswordForm::openDeferred(QWidget* context, Note note,
                                                     TypedAction onTyped, const QString& refusal) {
    auto* form = new VerifyPasswordForm(std::move(note), {});
    form->onTyped_ = std::move(onTyped);
    if (!refusal.isEmpty())
        form->field()->setError(refusal);
    showDismissible(context, form);
    return form;
}

QString VerifyPasswordForm::wrongPasswordMessage() {
    return tr("Incorrect password");
}

QString VerifyPasswordForm::displayName(const Note& note) {
    if (!note.filePath.isEmpty()) {
        return displayText(QFileInfo(note.filePath).fileName());
    }
    return note.title;
}

std::optional<QString> VerifyPasswordForm::_verifyPassword(const QString& password) const {
    // Any present result counts, even text a wrong key happened to produce; the open flow
    // finds that out when it parses the document.
    return EncryptionService::decryptText(note_.content, password);
}

QString VerifyPasswordForm::emptyMessage() const {
    return tr("Please enter a password");
}

bool VerifyPasswordForm::contentIsDamaged() const {
    // The same test the command-line tool applies to a file. Text outside Latin-1 becomes '?',
    // which is no Base64 character, as in deciphering.
    return EncryptionService::ciphertextDamage(note_.content.toLatin1()).has_value();
}

std::function<void()> VerifyPasswordForm::verify(const QString& typed, QString& error) const {
    // No password opens such a file: blaming the password would send the user guessing.
    if (contentIsDamaged()) {
        error = tr("This file is not a note or is damaged");
        return {};
    }
    if (onTyped_)
        return [onTyped = onTyped_, typed] { onTyped(typed); };
    std::optional<QString> plainText = _verifyPassword(typed);
    if (!plainText) {
        error = wrongPasswordMessage();
        return {};
    }
    return [onVerified = onVerified_, text = std::move(*plainText)] {
        if (onVerified) {
            onVerified(text);
        }
    };
}

} // namespace kelvara
