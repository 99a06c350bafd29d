// PaneTextBuilder: fills the text pane's next document on a thread of its own while the text is still being read.
#include "mainwindow/PaneTextBuilder.h"

#include "mainwindow/TextPaneCodec.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <utility>

PaneTextBuilder::PaneTextBuilder(Settings settings)
    : FSettings(std::move(settings)), FOwner(QThread::currentThread()), FWorker([this] { build(); }) {}

PaneTextBuilder::~PaneTextBuilder() {
    {
        const std::lock_guard lock(FMutex);
        FStop = true;
    }
    FChanged.notify_one();
    if (FWorker.joinable())
        FWorker.join();
}

void PaneTextBuilder::Take(std::string_view textSoFar) {
    if (FEnded || textSoFar.size() <= FTaken)
        return;
    std::string_view added = textSoFar.substr(FTaken);
    const std::size_t end = added.find('\0');
    FEnded = end != std::string_view::npos;
    added = added.substr(0, end);
    FTaken += added.size();
    {
        const std::lock_guard lock(FMutex);
        FPieces.emplace_back(added);
    }
    FChanged.notify_one();
}

std::optional<BuiltPaneText> PaneTextBuilder::Finish(std::string_view whole) {
    const std::string_view text = whole.substr(0, whole.find('\0'));
    const bool same = tookTheStartOf(text);
    {
        const std::lock_guard lock(FMutex);
        if (same && text.size() > FTaken)
            FPieces.emplace_back(text.substr(FTaken));
        FTaken = text.size();
        FFinish = true;
        FStop = !same;
    }
    FChanged.notify_one();
    if (FWorker.joinable())
        FWorker.join();
    if (!same || !FResult.document)
        return std::nullopt;
    FResult.bytes = text.size();
    return std::move(FResult);
}

// Only this thread adds pieces, so reading them needs no lock.
bool PaneTextBuilder::tookTheStartOf(std::string_view text) const {
    if (FTaken > text.size() || (FEnded && FTaken != text.size()))
        return false;
    std::size_t at = 0;
    for (const std::string& piece : FPieces) {
        if (std::memcmp(piece.data(), text.data() + at, piece.size()) != 0)
            return false;
        at += piece.size();
    }
    return true;
}

// A failure, such as running out of memory, leaves no document: the text is then set the usual way, which
// reports it.
void PaneTextBuilder::build() {
    try {
        buildDocument();
    } catch (...) {
        FResult.document.reset();
    }
}

// Builds up to the last line break of what has come; a paragraph is never split between two segments, so each is
// cut into pieces as the whole text would be (short lines are grouped into blocks afresh in each segment, which
// changes the blocks but not the bytes or the counts).
void PaneTextBuilder::buildDocument() {
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    document->setDefaultFont(FSettings.font);
    document->setDefaultTextOption(FSettings.option);
    document->setDocumentMargin(FSettings.margin);
    QTextCursor cursor(document.get());
    std::string pending;
    std::size_t piecesBuilt = 0;
    bool finishing = false;
    while (!finishing) {
        std::vector<const std::string*> arrived;
        {
            std::unique_lock lock(FMutex);
            FChanged.wait(lock, [&] { return FStop || FFinish || piecesBuilt < FPieces.size(); });
            if (FStop)
                return;
            finishing = FFinish;
            for (; piecesBuilt < FPieces.size(); ++piecesBuilt)
                arrived.push_back(&FPieces[piecesBuilt]);
        }
        for (const std::string* piece : arrived)
            pending += *piece;
        const std::size_t lastBreak = finishing ? pending.size() : pending.rfind("\r\n");
        if (lastBreak == std::string::npos)
            continue;
        addSegment(cursor, std::string_view(pending).substr(0, lastBreak));
        pending.erase(0, std::min(pending.size(), lastBreak + 2));
    }
    document->moveToThread(FOwner);
    FResult.document = std::move(document);
}

// Segments after the first follow a line break, which starts a block of its own.
void PaneTextBuilder::addSegment(QTextCursor& cursor, std::string_view bytes) {
    TextPaneCodec::PieceText pieces =
        TextPaneCodec::ToPieceText(bytes, FSettings.longParagraph, FSettings.piece, FSettings.linesPerBlock);
    if (!FFirstSegment) {
        cursor.insertBlock();
        FResult.softBreaks.push_back(false);
    }
    FFirstSegment = false;
    cursor.insertText(pieces.text);
    FResult.softBreaks.insert(FResult.softBreaks.end(), pieces.softBreaks.begin(), pieces.softBreaks.end());
    FResult.lineBreaks.insert(FResult.lineBreaks.end(), pieces.lineBreaks.begin(), pieces.lineBreaks.end());
}
