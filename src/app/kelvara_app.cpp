#include "app/kelvara_app.h"

#include "app/config_guard.h"
#include "app/connections.h"
#include "app/custom_app_bar.h"
#include "app/home_screen.h"
#include "app/router.h"
#include "app/splash_screen.h"
#include "core/config_file.h"
#include "core/paths.h"
#include "dialogs/confirmation_dialog.h"
#include "dialogs/keyboard_help_sheet.h"
#include "dialogs/overlay_layer.h"
#include "session/app_scope.h"
#include "session/unsaved_changes.h"
#include "setup/setup_screen.h"
#include "style/key_bindings.h"

#include <QFileInfo>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace kelvara {

namespace {
const QColor kQuitRed(0xEA, 0x54, 0x55);

// The storage folder config.json names, read without the repository's side effects (it would
// write a default file where there is none).
QString configuredStorage(const QString& configPath) {
    try {
        if (!QFileInfo(configPath).isFile())
            return {};
        const JsonObject json = config::decode(config::readFile(configPath));
        if (json.is_object() && json.contains(config::kDataPathKey) &&
            json.at(config::kDataPathKey).is_string())
            return QString::fromStdString(json.at(config::kDataPathKey).get<std::string>());
    } catch (const std::exception&) {
    }
    return {};
}
} // namespace

KelvaraApp::KelvaraApp(AppScope& scope, QWidget* parent)
    : QWidget(parent), scope_(scope), stack_(new QStackedWidget(this)),
      router_(new Router(stack_, configRedirect, this)) {
    setObjectName(QStringLiteral("kelvaraApp"));
    setWindowTitle(QStringLiteral("Kelvara"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack_);
    OverlayLayer::install(this);
    addRoutes();
    // On every screen, setup included; an open dialog keeps it away like every window key.
    QShortcut* help = keys::makeShortcut(keys::Command::Help, this);
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, &KelvaraApp::showKeyboardHelp);
}

void KelvaraApp::showKeyboardHelp() {
    const QString configPath = QFileInfo(configFilePath()).absoluteFilePath();
    QString storage = configuredStorage(configPath);
    if (storage.isEmpty())
        storage = tr("Not chosen yet");
    KeyboardHelpSheet::open(this, {{tr("Version"), QStringLiteral(KELVARA_VERSION)},
                                   {tr("Notes folder"), storage},
                                   {tr("Settings file"), configPath}});
}

KelvaraApp::~KelvaraApp() {
    tearingDown_ = true;
    if (wm_ != nullptr)
        wm_->removeListener(this);
    // Open prompts go while this object is still whole: their answers look at it.
    delete OverlayLayer::of(this);
}

void KelvaraApp::addRoutes() {
    router_->addRoute(QStringLiteral("/"), [this] {
        auto* splash = new SplashScreen;
        connect(splash, &SplashScreen::finished, router_,
                [this] { router_->go(QStringLiteral("/home")); });
        // Once the frame is out, not while it is being painted.
        connect(splash, &SplashScreen::firstPainted, this,
                [this] { QTimer::singleShot(0, this, &KelvaraApp::splashShown); });
        return splash;
    });
    router_->addRoute(QStringLiteral("/setup"), [this] {
        auto* setup = new SetupScreen(new CustomAppBar);
        connect(setup, &SetupScreen::navigate, router_,
                [this](const QString& location) { router_->go(location); });
        // Back to the screen below, as it was: nothing was stored.
        connect(setup, &SetupScreen::cancelled, router_, [this] { router_->pop(); });
        return setup;
    });
    router_->addRoute(QStringLiteral("/home"), [this] { return new HomeScreen(notesPage_); });
    router_->addRoute(QStringLiteral("/web-config"), [] { return new Connections; });
}

void KelvaraApp::prepareHome() {
    if (router_->location() != QLatin1String("/") || !configLetsHomeThrough())
        return;
    QWidget* home = router_->prepare(QStringLiteral("/home"));
    if (home == nullptr)
        return;
    router_->drawPreparedAhead();
    // The tree the scan brings is drawn ahead too, once it has been laid out.
    NoteViewModel& model = scope_.noteViewModelProvider();
    if (model.state()->kind != NoteLoadState::Kind::Loading)
        return;
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(&model, &NoteViewModel::stateChanged, home, [this, home, once, &model] {
        if (model.state()->kind == NoteLoadState::Kind::Loading)
            return;
        disconnect(*once);
        QTimer::singleShot(0, home, [this, home] {
            if (router_->preparedScreen() == home)
                router_->drawPreparedAhead();
        });
    });
}

void KelvaraApp::initState() {
    wm_ = WindowManager::of(this);
    if (wm_ != nullptr)
        wm_->addListener(this);
    _initWindow();
    router_->go(QStringLiteral("/"));
}

void KelvaraApp::_initWindow() {
    if (wm_ != nullptr)
        wm_->setPreventClose(true);
}

void KelvaraApp::onWindowClose() {
    // Read once, at the moment of the request.
    const bool unsaved = scope_.hasAnyUnsavedChangesProvider().value();
    auto act = [this](bool quit) {
        if (quit && !tearingDown_ && wm_ != nullptr)
            wm_->destroy();
    };
    if (unsaved)
        _showUnsavedChangesDialog(act);
    else if (const int onNoDisk =
                 tabsShowingTextOnNoDisk(scope_.notesScreenStateProvider().state());
             onNoDisk > 0)
        showTextOnNoDiskDialog(onNoDisk, act);
    else
        _showExitConfirmationDialog(act);
}

void KelvaraApp::showTextOnNoDiskDialog(int tabs, std::function<void(bool)> answer) {
    showPrompt(tr("Not Saved Anywhere"),
               tabs == 1 ? tr("The text shown in one tab is not saved anywhere: its note was "
                              "changed or removed outside Kelvara. Are you sure you want to quit?")
                         : tr("The text shown in %1 tabs is not saved anywhere: their notes were "
                              "changed or removed outside Kelvara. Are you sure you want to quit?")
                               .arg(tabs),
               tr("Quit Anyway"), true, std::move(answer));
}

void KelvaraApp::_showExitConfirmationDialog(std::function<void(bool)> answer) {
    showPrompt(QStringLiteral("Exit Application"), QStringLiteral("Are you sure you want to quit?"),
               QStringLiteral("Quit"), false, std::move(answer));
}

void KelvaraApp::_showUnsavedChangesDialog(std::function<void(bool)> answer) {
    showPrompt(QStringLiteral("Unsaved Changes"),
               QStringLiteral("You have unsaved changes. Are you sure you want to quit without "
                              "saving?"),
               QStringLiteral("Quit Anyway"), true, std::move(answer));
}

void KelvaraApp::showPrompt(const QString& title, const QString& message,
                            const QString& confirmText, bool losesWork,
                            std::function<void(bool)> answer) {
    OverlayLayer* layer = OverlayLayer::of(this);
    if (layer == nullptr) {
        answer(false);
        return;
    }
    auto confirmed = std::make_shared<bool>(false);
    auto* card = new ConfirmationDialog(
        title, message, confirmText, kQuitRed, [confirmed] { *confirmed = true; },
        [confirmed] { *confirmed = false; });
    // Quitting over unsaved edits is chosen with Tab, never by an Enter meant for the note.
    if (losesWork)
        card->keepEnterFromAnswering();
    // The answer counts once the dialog is gone, however it went.
    connect(card, &QObject::destroyed, this, [this, confirmed, answer = std::move(answer)] {
        if (!tearingDown_)
            answer(*confirmed);
    });
    DialogOptions options;
    options.barrierDismissible = false;
    layer->showDialog(card, std::move(options));
}

} // namespace kelvara
