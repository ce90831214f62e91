#include "dialogs/verify_password_form.h"

#include "core/encryption_service.h"
#include "dialogs/secret_field.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvara {

namespace {
constexpr double kWidthFraction = 0.40;
} // namespace

VerifyPasswordForm::VerifyPasswordForm(Note note, VerifiedAction onVerified, QWidget* parent)
    : DialogCard(tr("Verify Password"), kWidthFraction, parent), note_(std::move(note)),
      onVerified_(std::move(onVerified)) {
    setObjectName(QStringLiteral("verifyPasswordForm"));

    prompt_ = new QLabel;
    prompt_->setObjectName(QStringLiteral("promptText"));
    prompt_->setTextFormat(Qt::RichText);
    prompt_->setWordWrap(true);
    // A long name must wrap within the card rather than widen it.
    prompt_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont promptFont = prompt_->font();
    promptFont.setPixelSize(14);
    prompt_->setFont(promptFont);
    prompt_->setStyleSheet(QStringLiteral("color: %1;").arg(dialog_style::kBodyText.name()));
    // The name comes from the disk: escape it so it is shown, never interpreted as markup.
    prompt_->setText(tr("Enter the password for ") + QStringLiteral("<b>") +
                     displayName(note_).toHtmlEscaped() + QStringLiteral("</b>"));
    body()->addWidget(prompt_);
    body()->addSpacing(16);

    password_ = new SecretField(tr("Password"));
    password_->setObjectName(QStringLiteral("passwordField"));
    body()->addWidget(password_);

    const ActionButtons buttons = addCancelConfirmRow();
    cancel_ = buttons.cancel;
    confirm_ = buttons.confirm;

    setFocusProxy(password_);
    connect(password_->lineEdit(), &QLineEdit::returnPressed, this, &VerifyPasswordForm::_submit);
    connect(confirm_, &QPushButton::clicked, this, &VerifyPasswordForm::_submit);
}

VerifyPasswordForm::~VerifyPasswordForm() {
    clearInput();
}

VerifyPasswordForm* VerifyPasswordForm::open(QWidget* context, Note note,
                                             VerifiedAction onVerified) {
    auto* form = new VerifyPasswordForm(std::move(note), std::move(onVerified));
    showDismissible(context, form);
    return form;
}

QString VerifyPasswordForm::displayName(const Note& note) {
    if (!note.filePath.isEmpty()) {
        return QFileInfo(note.filePath).fileName();
    }
    return note.title;
}

std::optional<QString> VerifyPasswordForm::_verifyPassword(const QString& password) const {
    // Any present result counts, even text a wrong key happened to produce; the open flow
    // finds that out when it parses the document.
    return EncryptionService::decryptText(note_.content, password);
}

void VerifyPasswordForm::_submit() {
    if (isClosed()) {
        return;
    }
    const QString password = password_->text();
    if (password.isEmpty()) {
        password_->setError(tr("Please enter a password"));
        return;
    }
    std::optional<QString> plainText = _verifyPassword(password);
    if (!plainText) {
        // Every failure reads the same and leaves the form open for another try.
        password_->setError(tr("Incorrect password"));
        return;
    }
    password_->setError(QString());
    // Keep what the action needs: the card may be deleted by whatever the action starts.
    VerifiedAction onVerified = onVerified_;
    closeCard();
    if (onVerified) {
        onVerified(*plainText);
    }
}

void VerifyPasswordForm::clearInput() {
    password_->wipe();
}

} // namespace kelvara
