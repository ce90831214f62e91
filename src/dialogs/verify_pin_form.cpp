#include "dialogs/verify_pin_form.h"

#include "dialogs/secret_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvara {

namespace {
constexpr double kWidthFraction = 0.40;
constexpr int kPinLength = 6;
} // namespace

VerifyPinForm::VerifyPinForm(QString itemName, QString pin, VerifiedAction onVerified,
                             QWidget* parent)
    : DialogCard(tr("Verify PIN"), kWidthFraction, parent), itemName_(std::move(itemName)),
      pin_(std::move(pin)), onVerified_(std::move(onVerified)) {
    setObjectName(QStringLiteral("verifyPinForm"));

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
    // File and folder names are shown as they are, never read as markup.
    prompt_->setText(tr("Enter the PIN for ") + QStringLiteral("<b>") + itemName_.toHtmlEscaped() +
                     QStringLiteral("</b>"));
    body()->addWidget(prompt_);
    body()->addSpacing(8);

    pinLabel_ = new QLabel(tr("PIN: ") + pin_);
    pinLabel_->setObjectName(QStringLiteral("pinText"));
    pinLabel_->setTextFormat(Qt::PlainText);
    QFont pinFont = pinLabel_->font();
    pinFont.setPixelSize(16);
    pinFont.setBold(true);
    pinLabel_->setFont(pinFont);
    pinLabel_->setStyleSheet(QStringLiteral("color: black;"));
    body()->addWidget(pinLabel_);
    body()->addSpacing(16);

    field_ = new SecretField(tr("Enter PIN"));
    field_->setObjectName(QStringLiteral("pinField"));
    field_->setLengthCap(kPinLength);
    // Digits preferred where the platform offers a numeric keyboard; nothing is filtered.
    field_->lineEdit()->setInputMethodHints(field_->lineEdit()->inputMethodHints() |
                                            Qt::ImhPreferNumbers);
    body()->addWidget(field_);

    const ActionButtons buttons = addCancelConfirmRow();
    cancel_ = buttons.cancel;
    confirm_ = buttons.confirm;

    setFocusProxy(field_);
    connect(field_->lineEdit(), &QLineEdit::returnPressed, this, &VerifyPinForm::_submit);
    connect(confirm_, &QPushButton::clicked, this, &VerifyPinForm::_submit);
}

VerifyPinForm::~VerifyPinForm() {
    clearInput();
}

VerifyPinForm* VerifyPinForm::open(QWidget* context, QString itemName, QString pin,
                                   VerifiedAction onVerified) {
    auto* form = new VerifyPinForm(std::move(itemName), std::move(pin), std::move(onVerified));
    showDismissible(context, form);
    return form;
}

void VerifyPinForm::_submit() {
    if (isClosed()) {
        return;
    }
    const QString typed = field_->text();
    if (typed.isEmpty()) {
        field_->setError(tr("Please enter the PIN"));
        return;
    }
    if (!_verifyPin(typed)) {
        field_->setError(tr("Incorrect PIN"));
        return;
    }
    field_->setError(QString());
    VerifiedAction onVerified = onVerified_;
    closeCard();
    if (onVerified) {
        onVerified();
    }
}

void VerifyPinForm::clearInput() {
    field_->wipe();
}

} // namespace kelvara
