// The libFuzzer entry point of the text pane, with the headless application every widget needs.
#include "fuzz/TextPaneChecks.h"

#include <QApplication>

#include <cstddef>
#include <cstdint>

namespace {

void quietMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

// Fontconfig keeps its caches to the end of the process on purpose; they are no finding.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietMessages);
    static int argc = 1;
    static char name[] = "fuzz_text_pane";
    static char* argv[] = {name, nullptr};
    // Never destroyed: at exit Qt's own globals may already be gone.
    static const QApplication* application = new QApplication(argc, argv);
    static_cast<void>(application);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckTextPaneEdits(FuzzInput(data, size));
    return 0;
}
