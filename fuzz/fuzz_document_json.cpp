// Every decrypted note and every paste goes through the document reader. Whatever it accepts
// must write out to a text that reads back to the same text, and whatever it refuses must be
// refused with a FormatError (any other exception ends the run as a crash).
#include "core/errors.h"
#include "core/note_document.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte chooses between a whole stored document and a copied piece of one.
    const bool whole = (data[0] & 1) == 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data) + 1,
                                           static_cast<qsizetype>(size - 1));
    QByteArray written;
    try {
        written = kelvara::NoteDocument::parse(QStringView(text), whole).toJson();
    } catch (const kelvara::FormatError&) {
        return 0;
    }
    const QByteArray again =
        kelvara::NoteDocument::parse(QString::fromUtf8(written), whole).toJson();
    if (again != written)
        std::abort();
    return 0;
}
