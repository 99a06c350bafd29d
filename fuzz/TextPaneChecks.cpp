#include "fuzz/TextPaneChecks.h"

#include "fuzz/FuzzCheck.h"
#include "mainwindow/TextPane.h"
#include "mainwindow/TextPaneCodec.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Reads the fuzzer's bytes as a little program of edits.
class Script {
public:
    Script(const std::uint8_t* data, std::size_t size) : FData(data), FSize(size) {}
    bool AtEnd() const { return FNext >= FSize; }
    std::uint8_t Byte() { return FNext < FSize ? FData[FNext++] : 0; }
    std::string_view Chunk() {
        const std::size_t length = std::min<std::size_t>(Byte(), FSize - FNext);
        const std::string_view chunk(reinterpret_cast<const char*>(FData + FNext), length);
        FNext += length;
        return chunk;
    }

private:
    const std::uint8_t* FData;
    std::size_t FSize;
    std::size_t FNext = 0;
};

std::string upToZero(std::string_view bytes) {
    return std::string(bytes.substr(0, bytes.find('\0')));
}

int lastPosition(const TextPane& pane) {
    return pane.document()->characterCount() - 1;
}

int positionFrom(Script& script, const TextPane& pane) {
    const int a = script.Byte();
    return (a | (script.Byte() << 8)) % (lastPosition(pane) + 1);
}

void select(TextPane& pane, int from, int to) {
    QTextCursor cursor(pane.document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    pane.setTextCursor(cursor);
}

std::string bytesBetween(TextPane& pane, int from, int to) {
    const QTextCursor kept = pane.textCursor();
    select(pane, from, to);
    std::string bytes = pane.SelectedBytes();
    pane.setTextCursor(kept);
    return bytes;
}

// The pane's three ways of telling its content agree, whatever place it is split at.
void checkConsistent(TextPane& pane, int splitAt) {
    const std::string bytes = pane.Bytes();
    FUZZ_CHECK(pane.ByteCount() == static_cast<qint64>(bytes.size()));
    FUZZ_CHECK(bytesBetween(pane, 0, lastPosition(pane)) == bytes);
    const int split = std::min(splitAt, lastPosition(pane));
    FUZZ_CHECK(bytesBetween(pane, 0, split) + bytesBetween(pane, split, lastPosition(pane)) == bytes);
    FUZZ_CHECK(bytes.find('\0') == std::string::npos);
}

// Removing one character takes away a whole line break (two bytes) or one byte.
void checkOneCharacterGone(const std::string& before, const std::string& after, std::size_t at) {
    FUZZ_CHECK(after.size() + 2 >= before.size() && after.size() <= before.size());
    const std::size_t gone = before.size() - after.size();
    FUZZ_CHECK(gone != 2 || before.compare(at, 2, "\r\n") == 0);
    FUZZ_CHECK(before.compare(0, at, after, 0, at) == 0);
    FUZZ_CHECK(before.compare(at + gone, std::string::npos, after, at) == 0);
}

void removeAround(TextPane& pane, int position, bool backwards) {
    const std::string before = pane.Bytes();
    const std::string head = bytesBetween(pane, 0, position);
    select(pane, position, position);
    QTest::keyClick(&pane, backwards ? Qt::Key_Backspace : Qt::Key_Delete);
    const std::string after = pane.Bytes();
    if (before == after)
        return;
    const std::size_t gone = before.size() - after.size();
    checkOneCharacterGone(before, after, backwards ? head.size() - gone : head.size());
}

void insertAt(TextPane& pane, int from, int to, std::string_view inserted) {
    const std::string head = bytesBetween(pane, 0, from);
    const std::string tail = bytesBetween(pane, to, lastPosition(pane));
    select(pane, from, to);
    pane.InsertBytes(inserted);
    FUZZ_CHECK(pane.Bytes() == head + upToZero(inserted) + tail);
}

void typeAt(TextPane& pane, int from, int to, std::uint8_t choice) {
    const std::string head = bytesBetween(pane, 0, from);
    const std::string tail = bytesBetween(pane, to, lastPosition(pane));
    select(pane, from, to);
    const bool enter = choice % 4 == 0;
    const char letter = static_cast<char>('a' + choice % 26);
    if (enter)
        QTest::keyClick(&pane, Qt::Key_Return);
    else
        QTest::keyClick(&pane, letter);
    FUZZ_CHECK(pane.Bytes() == head + (enter ? std::string("\r\n") : std::string(1, letter)) + tail);
}

void cutAndPaste(TextPane& pane, int from, int to, Script& script) {
    const std::string before = pane.Bytes();
    const std::string head = bytesBetween(pane, 0, std::min(from, to));
    const std::string moved = bytesBetween(pane, std::min(from, to), std::max(from, to));
    QApplication::clipboard()->clear(); // cutting nothing leaves the clipboard as it was
    select(pane, from, to);
    pane.cut();
    FUZZ_CHECK(pane.Bytes() == head + before.substr(head.size() + moved.size()));
    const int target = positionFrom(script, pane);
    const std::string pasteHead = bytesBetween(pane, 0, target);
    const std::string pasteTail = bytesBetween(pane, target, lastPosition(pane));
    select(pane, target, target);
    pane.paste();
    FUZZ_CHECK(pane.Bytes() == pasteHead + moved + pasteTail);
}

} // namespace

void CheckTextPaneEdits(FuzzInput input) {
    Script script(input.data(), input.size());
    TextPane pane;
    // The higher part of the first byte picks how many short lines share a block.
    const std::uint8_t paragraph = script.Byte();
    const std::uint8_t piece = script.Byte();
    pane.SetParagraphLimits(1 + paragraph % 24, 1 + piece % 8, 1 + paragraph / 24 % 4);
    // Its highest bit makes the history of texts set short enough to restart in a run.
    if (piece >= 128)
        pane.SetUndoHistoryLimit((piece - 128) / 8 * 16);
    for (int step = 0; step < 24 && !script.AtEnd(); ++step) {
        const std::uint8_t operation = script.Byte() % 8;
        if (operation == 0) {
            const std::string_view bytes = script.Chunk();
            pane.SetBytes(bytes);
            FUZZ_CHECK(pane.Bytes() == upToZero(bytes));
        } else if (operation == 1 || operation == 2) {
            const int from = positionFrom(script, pane);
            const int to = operation == 1 ? from : std::max(from, positionFrom(script, pane));
            insertAt(pane, from, to, script.Chunk());
        } else if (operation == 3 || operation == 4) {
            removeAround(pane, positionFrom(script, pane), operation == 3);
        } else if (operation == 5) {
            const int from = positionFrom(script, pane);
            const int to = std::max(from, positionFrom(script, pane));
            typeAt(pane, from, to, script.Byte());
        } else if (operation == 6) {
            script.Byte() % 2 ? pane.document()->undo() : pane.document()->redo();
        } else {
            const int from = positionFrom(script, pane);
            cutAndPaste(pane, from, positionFrom(script, pane), script);
        }
        QCoreApplication::processEvents();
        checkConsistent(pane, positionFrom(script, pane));
    }
}
