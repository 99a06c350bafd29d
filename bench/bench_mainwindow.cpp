// The text pane with 4 million characters: filling it and typing into it, one paragraph against lines of 80.
#include "bench/BenchRatio.h"
#include "mainwindow/TextPane.h"

#include <QApplication>
#include <QTest>

#include <string>

namespace {

constexpr std::size_t kCharacters = 4'000'000;

// What reading a plain white picture gives: one endless line.
std::string oneParagraph() {
    return std::string(kCharacters, '\xFF');
}

std::string linesOf80() {
    std::string text;
    text.reserve(kCharacters + kCharacters / 40);
    for (std::size_t index = 0; index < kCharacters; ++index) {
        if (index > 0 && index % 80 == 0)
            text += "\r\n";
        text.push_back(static_cast<char>('a' + index % 26));
    }
    return text;
}

void showNow(TextPane& pane) {
    QApplication::processEvents();
    pane.viewport()->repaint();
}

void preparePane(TextPane& pane, const std::string& text) {
    pane.resize(560, 200);
    pane.show();
    pane.SetBytes(text);
    QTextCursor cursor = pane.textCursor();
    cursor.setPosition(pane.document()->characterCount() / 2);
    pane.setTextCursor(cursor);
    pane.ensureCursorVisible();
    showNow(pane);
}

// Baseline: lines of 80 characters; subject: the same amount without a single line break.
void BM_FillPane(benchmark::State& state) {
    const std::string lines = linesOf80();
    const std::string paragraph = oneParagraph();
    TextPane pane;
    pane.resize(560, 200);
    pane.show();
    RunAgainstBaseline(
        state,
        [&] {
            pane.SetBytes(lines);
            showNow(pane);
        },
        [&] {
            pane.SetBytes(paragraph);
            showNow(pane);
        });
}

void BM_TypeOneCharacter(benchmark::State& state) {
    TextPane linesPane;
    TextPane paragraphPane;
    preparePane(linesPane, linesOf80());
    preparePane(paragraphPane, oneParagraph());
    RunAgainstBaseline(
        state,
        [&] {
            QTest::keyClick(&linesPane, Qt::Key_X);
            showNow(linesPane);
        },
        [&] {
            QTest::keyClick(&paragraphPane, Qt::Key_X);
            showNow(paragraphPane);
        });
}

BENCHMARK(BM_FillPane)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TypeOneCharacter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
