// Serialising and opening a 1 MiB note body, each against a floor measured in the same run:
// nlohmann's own dump and parse of the same JSON. Targets: at most 3x the floor.

#include "core/note_document.h"
#include "editor/editor_controller.h"
#include "editor/editor_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTextEdit>
#include <benchmark/benchmark.h>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

using kelvara::NoteDocument;
using kelvara::NoteJson;
using kelvara::NoteOperation;
using kelvara::editor::EditorController;

namespace {

// About 1 MiB of stored text with the mix a long note has: paragraphs with bold, italic and
// coloured runs, links, headings, lists, checklists, code and non-ASCII text.
const QByteArray& storedText() {
    static const QByteArray stored = [] {
        NoteDocument document;
        auto add = [&](QString text, NoteJson attributes = NoteJson::object()) {
            document.operations.push_back({std::move(text), std::nullopt, std::move(attributes)});
        };
        const NoteJson lines[] = {
            NoteJson::object(),          NoteJson{{"heading", 2}},
            NoteJson{{"block", "ul"}},   NoteJson{{"block", "cl"}, {"checked", true}},
            NoteJson{{"block", "code"}}, NoteJson{{"block", "ol"}, {"indent", 1}}};
        for (int i = 0; document.toJson().size() < 1024 * 1024; ++i) {
            for (int k = 0; k < 64; ++k, ++i) {
                add(QStringLiteral("Paragraph %1 with ").arg(i));
                add(QStringLiteral("bold"), NoteJson{{"b", true}});
                add(QStringLiteral(" and "));
                add(QStringLiteral("italic colour"), NoteJson{{"i", true}, {"fg", 4282339765LL}});
                add(QStringLiteral(", a "));
                add(QStringLiteral("link"), NoteJson{{"a", "https://kelvara.example/p"}});
                add(QString::fromUtf8(
                    " caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \"quoted\" tab\there"));
                add(QStringLiteral("\n"), lines[i % 6]);
            }
        }
        return NoteDocument::parse(document.toJson()).toJson();
    }();
    return stored;
}

void BM_SerialiseFloor(benchmark::State& state) {
    const nlohmann::ordered_json value = nlohmann::ordered_json::parse(storedText().toStdString());
    for (auto _ : state) {
        std::string out = value.dump();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * storedText().size());
}

void BM_Serialise(benchmark::State& state) {
    std::unique_ptr<EditorController> controller(
        EditorController::fromJson(QString::fromUtf8(storedText())));
    if (controller->toJson() != storedText())
        state.SkipWithError("the editor changed the document");
    for (auto _ : state) {
        QByteArray out = controller->toJson();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * storedText().size());
}

void BM_ParseFloor(benchmark::State& state) {
    const std::string text = storedText().toStdString();
    for (auto _ : state) {
        auto value = nlohmann::ordered_json::parse(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(state.iterations() * storedText().size());
}

// What opening a note does with its decrypted text: parse it and build the editor's document.
void BM_ParseAndBuild(benchmark::State& state) {
    const QString text = QString::fromUtf8(storedText());
    for (auto _ : state) {
        std::unique_ptr<EditorController> controller(EditorController::fromJson(text));
        benchmark::DoNotOptimize(controller.get());
    }
    state.SetBytesProcessed(state.iterations() * storedText().size());
}

// One keystroke in the shown editor of a 1 MiB document against the same in a one-line
// document: typing must not cost more as the document grows.
void keystroke(benchmark::State& state, const QByteArray& json) {
    std::unique_ptr<EditorController> controller(
        EditorController::fromJson(QString::fromUtf8(json)));
    kelvara::editor::EditorView view(controller.get());
    view.resize(800, 600);
    view.show();
    QApplication::processEvents();
    controller->setSelection(controller->length() / 2, controller->length() / 2);
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(&view, &press);
        QApplication::processEvents();
    }
}

// Opening a note as the user sees it: the editor built and shown with a 1 MiB document,
// against the least any viewer of it must do: decode the JSON with nlohmann, join the inserted
// texts and show them in a plain QTextEdit.
void BM_ShowFloor(benchmark::State& state) {
    const std::string text = storedText().toStdString();
    for (auto _ : state) {
        const auto value = nlohmann::ordered_json::parse(text);
        std::string plain;
        for (const auto& op : value) {
            if (op["insert"].is_string())
                plain += op["insert"].get_ref<const std::string&>();
        }
        QTextEdit view;
        view.setPlainText(QString::fromStdString(plain));
        view.resize(800, 600);
        view.show();
        QApplication::processEvents();
    }
}

void BM_Show(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<EditorController> controller(
            EditorController::fromJson(QString::fromUtf8(storedText())));
        kelvara::editor::EditorView view(controller.get());
        view.resize(800, 600);
        view.show();
        QApplication::processEvents();
    }
}

void BM_KeystrokeFloor(benchmark::State& state) {
    keystroke(state, R"([{"insert":"short line\n"}])");
}
void BM_Keystroke(benchmark::State& state) {
    keystroke(state, storedText());
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> times;
};

void ratio(const RatioReporter& reporter, const char* what, const char* measured, const char* floor,
           double target) {
    const auto m = reporter.times.find(measured);
    const auto f = reporter.times.find(floor);
    if (m == reporter.times.end() || f == reporter.times.end() || f->second <= 0)
        return;
    const double value = m->second / f->second;
    std::cout << what << ": " << value << "x the floor (target at most " << target << "x) "
              << (value <= target ? "met" : "MISSED") << '\n';
}

} // namespace

BENCHMARK(BM_SerialiseFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Serialise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAndBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Show)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::cout << "stored text: " << storedText().size() << " bytes\n";
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    ratio(reporter, "serialise 1 MiB from the editor", "BM_Serialise", "BM_SerialiseFloor", 3);
    ratio(reporter, "parse 1 MiB and build the editor's document", "BM_ParseAndBuild",
          "BM_ParseFloor", 3);
    ratio(reporter, "open and show 1 MiB in the editor against parse and a plain text view",
          "BM_Show", "BM_ShowFloor", 3);
    ratio(reporter, "keystroke in a 1 MiB document against a one-line one", "BM_Keystroke",
          "BM_KeystrokeFloor", 3);
    benchmark::Shutdown();
    return 0;
}
