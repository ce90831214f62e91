#pragma once

#include "dialogs/dialog_card.h"

#include <functional>

class QLabel;
class QPushButton;

namespace kelvara {

class SecretField;

// A prompt that asks for one secret and proves it: "<lead> <b>name</b>", whatever the subclass
// adds below it, the field, and Cancel / Confirm. Enter and Confirm submit; an empty field or
// a refused answer shows its message under the field and keeps the form open; an accepted one
// closes the card first and then runs what `verify` returned.
class VerifyForm : public DialogCard {
    Q_OBJECT

public:
    ~VerifyForm() override;

    QLabel* promptLabel() const { return prompt_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* confirmButton() const { return confirm_; }

    void _submit();

protected:
    VerifyForm(const QString& title, const QString& lead, const QString& name, QWidget* parent);

    // Adds the field below everything added so far, then the button row, and wires them.
    void addField(SecretField* field);
    SecretField* field() const { return field_; }

    // The message for an empty field.
    virtual QString emptyMessage() const = 0;
    // The action to run once the card has closed, or nothing with `error` set. The action owns
    // what it needs: the card may be deleted by whatever it starts.
    virtual std::function<void()> verify(const QString& typed, QString& error) const = 0;

    void clearInput() override;

private:
    QLabel* prompt_;
    SecretField* field_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* confirm_ = nullptr;
};

} // namespace kelvara
