// PaneTextBuilder: fills the text pane's next document on a thread of its own while the text is still being read.
#pragma once

#include <QFont>
#include <QTextOption>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class QTextCursor;
class QTextDocument;
class QThread;

// A text in a document of its own, cut and grouped as the pane holds it: per break between blocks and per
// block what TextPaneCodec::PieceText says; bytes counts the bytes it shows.
struct BuiltPaneText {
    std::unique_ptr<QTextDocument> document;
    std::vector<bool> softBreaks;
    std::vector<int> lineBreaks;
    std::size_t bytes = 0;
};

// Reading a picture gives its text from the start on, band by band, and putting a long text into the pane's
// document costs about as much again. Fed with what has been read so far, this converts it and fills a
// document beside the shown one while the rest of the picture is read, so that only the exchange of the
// documents is left once the reading ends.
class PaneTextBuilder {
public:
    // The pane's limits for cutting and grouping and the look of its document.
    struct Settings {
        qsizetype longParagraph = 0;
        qsizetype piece = 1;
        int linesPerBlock = 1;
        QFont font;
        QTextOption option;
        qreal margin = 0;
    };

    explicit PaneTextBuilder(Settings settings);
    PaneTextBuilder(const PaneTextBuilder&) = delete;
    PaneTextBuilder& operator=(const PaneTextBuilder&) = delete;
    // A document not finished is dropped.
    ~PaneTextBuilder();

    // The text read so far, which begins with what was given before; its new bytes up to the first byte 0
    // are copied, the view need not last.
    void Take(std::string_view textSoFar);
    // The document for the whole text (up to its first byte 0), to be used by the thread that made the
    // builder; nothing where the bytes taken were not the start of this text.
    std::optional<BuiltPaneText> Finish(std::string_view whole);

private:
    void build();
    void buildDocument();
    void addSegment(QTextCursor& cursor, std::string_view bytes);
    bool tookTheStartOf(std::string_view text) const;

    const Settings FSettings;
    QThread* const FOwner;
    std::mutex FMutex;
    std::condition_variable FChanged;
    // The bytes taken, in the pieces handed over: a deque keeps each piece where it is while more are added.
    std::deque<std::string> FPieces;
    std::size_t FTaken = 0;
    bool FEnded = false; // a byte 0 was taken: nothing after it belongs to the text
    bool FFinish = false;
    bool FStop = false;
    // The worker's own, handed over when it ends.
    BuiltPaneText FResult;
    bool FFirstSegment = true;
    std::thread FWorker;
};
