#pragma once

#include <QObject>
#include <QPointer>

class QLineEdit;

namespace kelvara {

class TextController;

// Keeps a one-line field and a text controller in step both ways: typing writes the text and
// the caret into the controller, and a change made to the controller elsewhere shows in the
// field. The controller outlives the field; a tab switch binds the field to another one.
class LineEditBinding : public QObject {
    Q_OBJECT
public:
    explicit LineEditBinding(QLineEdit* field, TextController* controller = nullptr);

    void setController(TextController* controller);
    TextController* controller() const { return controller_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pull();
    void pushText();
    void pushSelection();

    QLineEdit* field_;
    QPointer<TextController> controller_;
    QMetaObject::Connection watch_;
    bool syncing_ = false;
};

} // namespace kelvara
