#include "export_flow.h"

#include "core/debug_log.h"
#include "core/errors.h"
#include "dialogs/app_toast.h"
#include "dialogs/confirmation_dialog.h"
#include "dialogs/overlay_layer.h"
#include "editor/editor_controller.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <memory>

namespace kelvara::exporting {

namespace {

const QColor kConfirmBlue(0x35, 0x54, 0xC1);

ExportFlow::SaveDialog& saveOverride() {
    static ExportFlow::SaveDialog dialog;
    return dialog;
}

ExportFlow::PrintDialog& printOverride() {
    static ExportFlow::PrintDialog dialog;
    return dialog;
}

// The system's save dialog, without blocking the window behind it; it asks before replacing
// an existing file.
void platformSaveDialog(QWidget* parent, const QString& proposedPath,
                        const QStringList& nameFilters,
                        std::function<void(std::optional<SaveChoice>)> done) {
    auto* dialog = new QFileDialog(parent != nullptr ? parent->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(QObject::tr("Export Note"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters(nameFilters);
    dialog->selectNameFilter(nameFilters.front());
    dialog->setDirectory(QFileInfo(proposedPath).absolutePath());
    dialog->selectFile(QFileInfo(proposedPath).fileName());
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [dialog, done, answered](const QString& path) {
                         *answered = true;
                         if (path.isEmpty())
                             done(std::nullopt);
                         else
                             done(SaveChoice{path, dialog->selectedNameFilter()});
                     });
    QObject::connect(dialog, &QFileDialog::finished, dialog, [done, answered](int) {
        if (!*answered) {
            *answered = true;
            done(std::nullopt);
        }
    });
    dialog->show();
}

void platformPrintDialog(QWidget* parent, QPrinter* printer, std::function<void(bool)> done) {
    auto* dialog = new QPrintDialog(printer, parent != nullptr ? parent->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [done](int result) { done(result == QDialog::Accepted); });
    dialog->open();
}

bool isInside(const QString& path, const QString& folder) {
    const QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString f = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    return p == f || p.startsWith(f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/'));
}

} // namespace

void ExportFlow::setSaveDialog(SaveDialog dialog) {
    saveOverride() = std::move(dialog);
}

void ExportFlow::setPrintDialog(PrintDialog dialog) {
    printOverride() = std::move(dialog);
}

ExportFlow::ExportFlow(OverlayLayer* overlay, QWidget* context, QObject* parent)
    : QObject(parent), overlay_(overlay), context_(context) {}

QString ExportFlow::proposedFolder(const std::optional<QString>& storageFolder) {
    const QStringList candidates = {
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QDir::homePath()};
    for (const QString& folder : candidates) {
        if (!folder.isEmpty() &&
            !(storageFolder && !storageFolder->isEmpty() && isInside(folder, *storageFolder)))
            return folder;
    }
    return QString();
}

void ExportFlow::exportNote(editor::EditorController* controller, const QString& title,
                            const std::optional<QString>& storageFolder) {
    if (!controller || controller->isReleased() || !overlay_)
        return;
    QPointer<ExportFlow> self(this);
    QPointer<editor::EditorController> target(controller);
    const QString folder = proposedFolder(storageFolder);
    overlay_->showDialog(new ConfirmationDialog(
        tr("Export Note"), QString::fromUtf8(kWarning), QStringLiteral("Export"), kConfirmBlue,
        [self, target, title, folder] {
            if (self)
                self->chooseFile(target, title, folder);
        },
        [] {}));
}

void ExportFlow::chooseFile(QPointer<editor::EditorController> controller, const QString& title,
                            const QString& folder) {
    QStringList filters;
    for (const FormatInfo& info : exportFormats())
        filters << info.nameFilter;
    const QString proposed = proposedExportPath(folder, title, ExportFormat::Pdf);
    QPointer<ExportFlow> self(this);
    auto done = [self, controller, title](std::optional<SaveChoice> choice) {
        if (!self || !choice || !controller || controller->isReleased())
            return;
        self->write(*controller->document(), title, *choice);
    };
    const SaveDialog& dialog = saveOverride() ? saveOverride() : platformSaveDialog;
    dialog(context_, proposed, filters, done);
}

void ExportFlow::write(const QTextDocument& document, const QString& title, SaveChoice choice) {
    // A name with a known extension says the format; otherwise the chosen file type does,
    // and its extension is added.
    std::optional<ExportFormat> format = formatForPath(choice.path);
    if (!format) {
        format = formatForFilter(choice.nameFilter).value_or(ExportFormat::Pdf);
        choice.path += QLatin1Char('.') + formatInfo(*format).extension;
    }
    debugLog(QStringLiteral("Exporting note to: ") + choice.path);
    try {
        writeExport(choice.path, exportBytes(document, title, *format));
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("Error exporting note: ") + errorText(e));
        AppToast::show(context_, errorText(e), AppToast::kProblemDuration, AppToast::kErrorIcon);
        return;
    }
    AppToast::show(context_, tr("Note exported"), AppToast::kSuccessDuration,
                   AppToast::kSuccessIcon);
    emit exported(choice.path);
}

void ExportFlow::printNote(editor::EditorController* controller, const QString& title) {
    if (!controller || controller->isReleased())
        return;
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(title);
    QPointer<editor::EditorController> target(controller);
    const PrintDialog& dialog = printOverride() ? printOverride() : platformPrintDialog;
    dialog(context_, printer.get(), [printer, target, title](bool accepted) {
        if (accepted && target && !target->isReleased())
            exporting::printNote(*target->document(), title, printer.get());
    });
}

void ExportFlow::previewNote(editor::EditorController* controller, const QString& title) {
    if (!controller || controller->isReleased())
        return;
    auto* printer = new QPrinter(QPrinter::HighResolution);
    printer->setDocName(title);
    auto* preview =
        new QPrintPreviewDialog(printer, context_ != nullptr ? context_->window() : nullptr);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setWindowTitle(tr("Print Preview"));
    QPointer<editor::EditorController> target(controller);
    connect(preview, &QPrintPreviewDialog::paintRequested, preview,
            [target, title](QPrinter* device) {
                if (target && !target->isReleased())
                    exporting::printNote(*target->document(), title, device);
            });
    connect(preview, &QObject::destroyed, [printer] { delete printer; });
    preview->open();
}

} // namespace kelvara::exporting
