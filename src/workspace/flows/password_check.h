#pragma once

#include "core/note.h"

#include <QObject>
#include <functional>
#include <optional>

namespace kelvara {

class FlowContext;

// The password of a stored version that is not a tab (the file as another device left it, a
// conflict copy, a side of git's markers), asked for and proved away from the window: the
// content is deciphered on a worker, under the open's cover with "Cancel" when it is long. A
// password that fails asks again, saying so; the program keeps none.
class PasswordCheck : public QObject {
    Q_OBJECT
public:
    explicit PasswordCheck(FlowContext& context, QObject* parent = nullptr);

    using Opened = std::function<void(const QString& text)>;
    // Asks for the password of `note`; `onOpened` receives its deciphered content once.
    void open(const Note& note, Opened onOpened);
    // Two versions of one note under one password: `onOpened` receives the first's text, and
    // the second's when the same password opens it as a document (nothing otherwise).
    using PairOpened =
        std::function<void(const QString& firstText, const std::optional<QString>& secondText)>;
    void openPair(const Note& first, const Note& second, PairOpened onOpened);

    // Whether a typed password is being tried.
    bool isChecking() const { return checking_; }
    // Abandons the try under way: nothing comes of it, and the password is not asked again.
    void cancel();

    // How a stored content is deciphered (EncryptionService::decryptText), called on a worker.
    using Decipher =
        std::function<std::optional<QString>(const QString& content, const QString& password)>;
    void setDecipher(Decipher decipher) { decipher_ = std::move(decipher); }

signals:
    // A long try began (with the note's title, for the cover) or ended, done or abandoned.
    void checkStarted(const QString& title);
    void checkEnded();

private:
    struct Request {
        Note first;
        std::optional<Note> second;
        PairOpened onOpened;
    };
    void ask(const Request& request, const QString& refusal);
    void check(const Request& request, const QString& password);
    void end();

    FlowContext& context_;
    Decipher decipher_;
    quint64 ticket_ = 0;
    bool checking_ = false;
    bool covered_ = false;
};

} // namespace kelvara
