// The text pane with 4 million characters: filling it and typing into it, one paragraph against lines of 80.
// Hiding 15 MB from the window against the engine's own run of the same work, with and without typing; hiding
// 1 MB into and reading all of a 12-megapixel picture from the window against the engine. The pane's memory
// over many texts set. Saving and opening a 12-megapixel PNG from the window against the PNG writer and reader.
// A megabyte of a script the code page lacks, read from a file and pasted, against as many characters of German.
#include "bench/BenchRatio.h"
#include "engine/UKManage.h"
#include "mainwindow/FileChooser.h"
#include "mainwindow/ImageView.h"
#include "mainwindow/ProgramWindows.h"
#include "mainwindow/TextPane.h"
#include "mainwindow/TextPaneCodec.h"
#include "platform/Cp1252Reading.h"
#include "platform/MemoryReuse.h"
#include "platform/PngCodec.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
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

constexpr std::size_t kHiddenCharacters = 15'000'000;

std::string textOfLines(std::size_t characters) {
    std::string text;
    text.reserve(characters);
    while (text.size() < characters) {
        text.append(std::min<std::size_t>(78, characters - text.size()), 'w');
        if (text.size() + 2 <= characters)
            text += "\r\n";
    }
    return text;
}

// Baseline: the engine hides the text (with its end mark) itself; subject: "Text zu Bild" in the window,
// which copies the text, reports progress on the gauge and shows the result. Argument 1: a key is typed
// into the pane every time the window processes events during the run, so the gauge's maximum follows a
// changing pane.
void BM_HideFromTheWindow(benchmark::State& state) {
    const bool typing = state.range(0) != 0;
    const std::string text = textOfLines(kHiddenCharacters);
    const TBitmap picture(8000, 6000);
    ProgramWindows windows;
    windows.FmStegano.show();
    auto* pane = windows.FmStegano.findChild<TextPane*>(QStringLiteral("MText"));
    auto* view = windows.FmStegano.findChild<ImageView*>(QStringLiteral("ImCutOut"));
    auto* hide = windows.FmStegano.findChild<QAction*>(QStringLiteral("TextzuBild1"));
    KManage engine;
    engine.SetShowProgress(true);
    engine.FOnProgress = [](std::uint8_t) {};
    engine.FOnResult = [](const TBitmap*, const std::string&, bool) {};
    QTimer typist;
    QObject::connect(&typist, &QTimer::timeout, [&] { QTest::keyClick(pane, Qt::Key_X); });
    RunAgainstBaseline(
        state,
        [&] {
            pane->SetBytes(text);
            view->SetPicture(picture);
            pane->setFocus();
            QApplication::processEvents();
        },
        [&] { engine.TextToPicture(text + '\0', &picture); },
        [&] {
            if (typing)
                typist.start(0);
            hide->trigger();
            typist.stop();
        });
}

// The everyday case on a 12-megapixel picture. Argument 0: "Text zu Bild" with 1 MB against the engine's hiding
// of it; argument 1: "Bild zu Text" against the engine's reading of every character.
void BM_WindowAgainstTheEngine(benchmark::State& state) {
    const bool reading = state.range(0) != 0;
    const std::string text = textOfLines(1'000'000);
    TBitmap picture(4000, 3000);
    ProgramWindows windows;
    windows.FmStegano.show();
    auto* pane = windows.FmStegano.findChild<TextPane*>(QStringLiteral("MText"));
    auto* view = windows.FmStegano.findChild<ImageView*>(QStringLiteral("ImCutOut"));
    auto* action =
        windows.FmStegano.findChild<QAction*>(reading ? QStringLiteral("BildzuText1") : QStringLiteral("TextzuBild1"));
    KManage engine;
    engine.SetShowProgress(true);
    engine.FOnProgress = [](std::uint8_t) {};
    engine.FOnResult = [&picture](const TBitmap* made, const std::string&, bool) {
        if (made)
            picture = *made;
    };
    engine.TextToPicture(text + '\0', TBitmap(picture));
    engine.FOnResult = [](const TBitmap*, const std::string&, bool) {};
    RunAgainstBaseline(
        state,
        [&] {
            pane->SetBytes(reading ? std::string() : text);
            view->SetPicture(picture);
            pane->setFocus();
            QApplication::processEvents();
        },
        [&] {
            if (reading)
                engine.PictureToText(&picture);
            else
                engine.TextToPicture(text + '\0', &picture);
        },
        [&] { action->trigger(); });
}

// Smooth shades with noise in the low bits, so the writer packs about as much as of a photograph.
TBitmap shadedPicture() {
    TBitmap picture(4000, 3000);
    std::uint32_t noise = 1;
    for (std::int32_t y = 0; y < picture.Height(); ++y) {
        std::uint8_t* row = picture.Row(y);
        for (std::int32_t x = 0; x < picture.Width() * 3; ++x) {
            noise = noise * 1103515245 + 12345;
            row[x] = static_cast<std::uint8_t>((x / 3 * 255 / 4000 + y * 255 / 3000 + x % 3 * 40) / 2 + (noise >> 30));
        }
    }
    return picture;
}

// Baseline: the PNG writer (argument 0) or reader (argument 1) alone; subject: "Bild speichern" or "Bild öffnen"
// in the window with the same file, which shows the busy cursor and the gauge and repaints meanwhile.
void BM_PngFromTheWindow(benchmark::State& state) {
    const bool opening = state.range(0) != 0;
    const TBitmap picture = shadedPicture();
    const auto folder = std::filesystem::temp_directory_path() / "pixtarn-bench-window-png";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "bild.png").string();
    SavePngFile(picture, path);
    ProgramWindows windows;
    windows.FmStegano.show();
    auto* view = windows.FmStegano.findChild<ImageView*>(QStringLiteral("ImCutOut"));
    auto* action = windows.FmStegano.findChild<QAction*>(opening ? QStringLiteral("NeuesBildffnen1")
                                                                 : QStringLiteral("Bildspeichern1"));
    RunAgainstBaseline(
        state,
        [&] {
            view->SetPicture(picture);
            QApplication::processEvents();
        },
        [&] {
            if (opening)
                benchmark::DoNotOptimize(LoadPngFile(path));
            else
                SavePngFile(picture, path);
        },
        [&] {
            FileChooser::SetNextFileName(QString::fromStdString(path));
            action->trigger();
        });
    std::filesystem::remove_all(folder);
}

long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:"))
            return std::stol(line.substr(6));
    return 0;
}

// Memory, not time: the pane's resident growth while 1 MB texts are set over and over, as reading one picture
// after another does; each is kept for Ctrl+Z until the history restarts.
void BM_PaneMemoryOverManyTexts(benchmark::State& state) {
    const std::string text = textOfLines(1'000'000);
    TextPane pane;
    pane.resize(560, 200);
    pane.show();
    const auto setTexts = [&](int count) {
        for (int i = 0; i < count; ++i) {
            pane.SetBytes(std::string(1, static_cast<char>('a' + i % 26)));
            pane.SetBytes(text);
        }
    };
    for (auto _ : state) {
        setTexts(8);
        const long early = residentKilobytes();
        setTexts(56);
        state.counters["mb_growth_over_56_texts"] = static_cast<double>(residentKilobytes() - early) / 1024;
    }
}

// Baseline: German with umlauts, every character in the code page; subject: the same number of characters, drawn
// from 20,000 the code page lacks, each of which the notice names once.
void BM_ForeignScriptText(benchmark::State& state) {
    constexpr int kCount = 350'000;
    QString german;
    QString foreign;
    std::uint32_t seed = 1;
    for (int at = 0; at < kCount; ++at) {
        german += QStringLiteral("Grüße aus Köln ").at(at % 15);
        seed = seed * 1103515245u + 12345u;
        foreign += QChar(static_cast<char16_t>(0x4E00 + (seed >> 8) % 20'000));
    }
    const std::string germanFile = german.toStdString();
    const std::string foreignFile = foreign.toStdString();
    const auto readAndPaste = [](const std::string& file, const QString& pasted) {
        benchmark::DoNotOptimize(ReadUtf8AsCp1252(file));
        benchmark::DoNotOptimize(TextPaneCodec::SplitRepresentable(pasted));
    };
    RunAgainstBaseline(
        state, [&] { readAndPaste(germanFile, german); }, [&] { readAndPaste(foreignFile, foreign); });
}

BENCHMARK(BM_PaneMemoryOverManyTexts)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowAgainstTheEngine)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HideFromTheWindow)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PngFromTheWindow)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FillPane)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ForeignScriptText)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TypeOneCharacter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the program does, so the window is measured with the heap it runs on.
    KeepFreedMemoryForReuse();
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
