#include "password_check.h"

#include "core/debug_log.h"
#include "core/encryption_service.h"
#include "core/note_document.h"
#include "core/worker_crypto.h"
#include "dialogs/verify_password_form.h"
#include "flow_context.h"
#include "session/ui_delivery.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace kelvara {

namespace {

// Stored content up to this length is deciphered in a few milliseconds: no cover comes and
// goes for it.
constexpr qsizetype kCheckUncovered = 1024 * 1024;

struct Deciphered {
    bool opened = false;
    QString first;
    std::optional<QString> second;
};

// Runs on a worker.
Deciphered decipherBoth(const PasswordCheck::Decipher& decipher, const QString& first,
                        const std::optional<QString>& second, const QString& password) {
    const WorkerCryptoRelease release;
    Deciphered out;
    // Any text counts, even one a wrong key happened to give: the caller finds that out when
    // it reads the document, as an open does.
    std::optional<QString> text = decipher(first, password);
    if (!text)
        return out;
    out.opened = true;
    out.first = std::move(*text);
    if (!second)
        return out;
    // The other version counts as opened only as a document: a wrong key can give text.
    std::optional<QString> other = decipher(*second, password);
    if (!other)
        return out;
    try {
        (void)NoteDocument::parse(QStringView(*other));
        out.second = std::move(*other);
    } catch (const std::exception&) {
    }
    return out;
}

} // namespace

PasswordCheck::PasswordCheck(FlowContext& context, QObject* parent)
    : QObject(parent), context_(context), decipher_(&EncryptionService::decryptText) {}

void PasswordCheck::open(const Note& note, Opened onOpened) {
    ask({note, std::nullopt,
         [onOpened = std::move(onOpened)](const QString& text, const std::optional<QString>&) {
             onOpened(text);
         }},
        {});
}

void PasswordCheck::openPair(const Note& first, const Note& second, PairOpened onOpened) {
    ask({first, second, std::move(onOpened)}, {});
}

void PasswordCheck::ask(const Request& request, const QString& refusal) {
    if (!context_.overlay())
        return;
    QPointer<PasswordCheck> self(this);
    VerifyPasswordForm::openDeferred(
        context_.overlay(), request.first,
        [self, request](const QString& password) {
            if (self)
                self->check(request, password);
        },
        refusal);
}

void PasswordCheck::check(const Request& request, const QString& password) {
    cancel();
    const quint64 ticket = ++ticket_;
    checking_ = true;
    const qsizetype length =
        request.first.content.size() + (request.second ? request.second->content.size() : 0);
    if (length > kCheckUncovered) {
        covered_ = true;
        emit checkStarted(request.first.title);
    }
    const std::optional<QString> second =
        request.second ? std::optional<QString>(request.second->content) : std::nullopt;
    QFuture<Deciphered> done =
        QtConcurrent::run([decipher = decipher_, first = request.first.content, second, password] {
            return decipherBoth(decipher, first, second, password);
        });
    deliverOnUiThread<Deciphered>(done, this, [this, ticket, request](Deciphered out) {
        if (ticket != ticket_)
            return; // abandoned; the text goes with `out`
        end();
        if (!out.opened) {
            debugLog(QStringLiteral("Password refused for: ") + request.first.filePath);
            ask(request, VerifyPasswordForm::wrongPasswordMessage());
            return;
        }
        if (request.onOpened)
            request.onOpened(out.first, out.second);
    });
}

void PasswordCheck::cancel() {
    if (!checking_)
        return;
    debugLog(QStringLiteral("Password check abandoned"));
    ++ticket_;
    end();
}

void PasswordCheck::end() {
    checking_ = false;
    if (!covered_)
        return;
    covered_ = false;
    emit checkEnded();
}

} // namespace kelvara
