#include "spell_dictionary.h"

#include "core/debug_log.h"
#include "core/errors.h"
#include "core/file_io.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>
#include <QStringDecoder>
#include <QStringEncoder>
#include <hunspell.hxx>

namespace kelvara::spelling {

namespace {

QStringList& folders() {
    static QStringList list = {QStringLiteral("/usr/share/hunspell"),
                               QStringLiteral("/usr/share/myspell/dicts")};
    return list;
}

QSettings settings() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kelvara"),
                     QStringLiteral("spelling"));
}

QString dictionaryBase(const QString& language) {
    for (const QString& folder : folders()) {
        const QString base = folder + QLatin1Char('/') + language;
        if (QFileInfo::exists(base + QStringLiteral(".aff")) &&
            QFileInfo::exists(base + QStringLiteral(".dic")))
            return base;
    }
    return QString();
}

} // namespace

SpellService& SpellService::instance() {
    static SpellService* service = new SpellService;
    return *service;
}

void SpellService::setDictionaryFolders(const QStringList& list) {
    folders() = list;
}

QStringList SpellService::dictionaryFolders() {
    return folders();
}

SpellService::SpellService() {
    load();
}

SpellService::~SpellService() = default;

QString SpellService::personalPath() {
    return QFileInfo(settings().fileName()).absolutePath() +
           QStringLiteral("/personal-dictionary.txt");
}

void SpellService::reload() {
    dictionary_.reset();
    personal_.clear();
    ignored_.clear();
    answers_.clear();
    load();
    emit changed();
}

void SpellService::load() {
    QSettings stored = settings();
    enabled_ = stored.value(QStringLiteral("enabled"), true).toBool();
    QString wanted = stored.value(QStringLiteral("language")).toString();
    const QStringList installed = languages();
    if (wanted.isEmpty()) {
        // The system's language, else English in any variant.
        const QString system = QLocale::system().name();
        wanted = system;
        if (!installed.contains(system)) {
            for (const QString& english :
                 {QStringLiteral("en_US"), QStringLiteral("en_GB"), QStringLiteral("en")}) {
                if (installed.contains(english)) {
                    wanted = english;
                    break;
                }
            }
        }
    }
    language_ = wanted;
    QFile words(personalPath());
    if (words.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : words.readAll().split('\n')) {
            const QString word = QString::fromUtf8(line).trimmed();
            if (!word.isEmpty())
                personal_.insert(word);
        }
    }
    if (enabled_)
        loadDictionary(language_);
}

bool SpellService::loadDictionary(const QString& language) {
    dictionary_.reset();
    answers_.clear();
    const QString base = dictionaryBase(language);
    if (base.isEmpty()) {
        debugLog(QStringLiteral("Spell checking off, no dictionary for: ") + language);
        return false;
    }
    auto dictionary =
        std::make_unique<Hunspell>(QFile::encodeName(base + QStringLiteral(".aff")).constData(),
                                   QFile::encodeName(base + QStringLiteral(".dic")).constData());
    const std::string encoding = dictionary->get_dict_encoding();
    auto encoder = std::make_unique<QStringEncoder>(encoding.c_str());
    auto decoder = std::make_unique<QStringDecoder>(encoding.c_str());
    if (!encoder->isValid() || !decoder->isValid()) {
        encoder = std::make_unique<QStringEncoder>(QStringConverter::Latin1);
        decoder = std::make_unique<QStringDecoder>(QStringConverter::Latin1);
    }
    dictionary_ = std::move(dictionary);
    encoder_ = std::move(encoder);
    decoder_ = std::move(decoder);
    return true;
}

QStringList SpellService::languages() const {
    QSet<QString> found;
    for (const QString& folder : folders()) {
        const QDir dir(folder);
        for (const QString& aff : dir.entryList({QStringLiteral("*.aff")}, QDir::Files)) {
            const QString name = aff.chopped(4);
            if (dir.exists(name + QStringLiteral(".dic")))
                found.insert(name);
        }
    }
    QStringList sorted = found.values();
    sorted.sort();
    return sorted;
}

void SpellService::setLanguage(const QString& language) {
    if (language == language_ && (dictionary_ || !enabled_))
        return;
    language_ = language;
    QSettings stored = settings();
    stored.setValue(QStringLiteral("language"), language);
    if (enabled_)
        loadDictionary(language);
    emit changed();
}

void SpellService::setEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    QSettings stored = settings();
    stored.setValue(QStringLiteral("enabled"), enabled);
    if (enabled && !dictionary_)
        loadDictionary(language_);
    emit changed();
}

bool SpellService::isCorrect(const QString& word) {
    if (!dictionary_)
        return true;
    if (const auto it = answers_.constFind(word); it != answers_.constEnd())
        return *it;
    bool correct = personal_.contains(word) || ignored_.contains(word);
    if (!correct) {
        const QByteArray encoded = encoder_->encode(word);
        // A word the dictionary's encoding cannot hold is not one it can judge.
        correct = encoder_->hasError() || dictionary_->spell(encoded.toStdString());
        if (encoder_->hasError())
            encoder_ = std::make_unique<QStringEncoder>(encoder_->name());
    }
    answers_.insert(word, correct);
    return correct;
}

QStringList SpellService::suggestions(const QString& word, int most) {
    QStringList found;
    if (!dictionary_)
        return found;
    for (const std::string& suggestion :
         dictionary_->suggest(QByteArray(encoder_->encode(word)).toStdString())) {
        found << decoder_->decode(QByteArray::fromStdString(suggestion));
        if (found.size() == most)
            break;
    }
    return found;
}

void SpellService::addToPersonal(const QString& word) {
    personal_.insert(word);
    answers_.insert(word, true);
    try {
        savePersonal();
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("Error saving personal dictionary: ") + errorText(e));
    }
    emit changed();
}

void SpellService::ignore(const QString& word) {
    ignored_.insert(word);
    answers_.insert(word, true);
    emit changed();
}

void SpellService::savePersonal() const {
    QStringList words = personal_.values();
    words.sort();
    const QString path = personalPath();
    ensureFolder(QFileInfo(path).absolutePath());
    // A new file is the owner's alone; the words say what the user writes about.
    writeFileAtomically(path, (words.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

} // namespace kelvara::spelling
