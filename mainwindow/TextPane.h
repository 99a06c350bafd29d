// The text pane: a plain-text editor that holds the program's bytes exactly and stays quick on huge texts.
#pragma once

#include "mainwindow/PaneTextBuilder.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QTextBlock;

class TextPane : public QPlainTextEdit {
    Q_OBJECT
public:
    // Carries the exact bytes of a copied selection, so pasting within the program loses nothing.
    static constexpr const char* kBytesMimeType = "application/x-pixtarn-text";

    explicit TextPane(QWidget* parent = nullptr);

    // Takes the bytes up to the first byte 0 and announces the change, even when nothing differs.
    void SetBytes(std::string_view bytes);
    std::string Bytes() const;
    std::string SelectedBytes() const;
    // Bytes of the whole text, a line break counting two; counted at every change, so asking costs nothing
    // (a run asks at every progress report).
    qint64 ByteCount() const;
    // Counts the changes of the content, so that bytes taken from the pane are known to be still its own.
    std::uint64_t Revision() const { return FRevision; }
    // Replaces the selection, as pasting does.
    void InsertBytes(std::string_view bytes);

    // What a PaneTextBuilder needs to build a document as this pane would hold it.
    PaneTextBuilder::Settings BuilderSettings() const;
    // SetBytes for the text the builder was given, which builds the document for it: a long text takes that
    // document in place of the shown one, which is kept, its own history with it, for Ctrl+Z to bring back
    // (and Ctrl+Shift+Z to give the text again). A short text is set as SetBytes sets it, so that Qt's history
    // keeps it along with the others.
    void SetBytes(std::string_view bytes, PaneTextBuilder& builder);

    // Paragraphs longer than longParagraph characters are held in pieces of piece characters.
    // Up to linesPerBlock short lines share a block.
    void SetParagraphLimits(qsizetype longParagraph, qsizetype piece, int linesPerBlock = 16);
    // For Ctrl+Z Qt keeps every text SetBytes replaced and every text it set. Once these come to more than
    // this many characters, the history restarts from the text shown before the next one is set, which can
    // still be taken back. Where Qt cannot keep the step (a text cut into pieces before or after), the pane
    // keeps the replaced text itself, so the last text set can always be taken back (and given again).
    void SetUndoHistoryLimit(qsizetype characters);

signals:
    // After every change of the content: typing, clipboard commands and SetBytes.
    void BytesChanged();
    // Characters typed or pasted that code page 1252 lacks were not taken (each once, in order).
    void CharactersRefused(const QString& characters);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // Where Qt's history cannot take the step, replaced, when given, receives the text replaced.
    void setBytes(std::string_view bytes, std::optional<std::string>* replaced);
    // Puts the text kept for a whole-text step back and keeps the one shown in its stead; false without one.
    bool swapKeptText(bool undoing);
    void forgetKeptText();
    // A document the pane has shown, with its own counts.
    struct ShownDocument {
        QTextDocument* document;
        std::shared_ptr<qint64> lineBreaks;
        qint64 softBreaks;
        qsizetype undoHistoryHeld;
    };
    ShownDocument shownDocument();
    void showDocument(const ShownDocument& shown);
    void showBuiltText(BuiltPaneText built);
    // The same for the document kept for a whole-text step.
    bool swapKeptDocument(bool undoing);
    void forgetKeptDocument();
    void settle();
    void onContentsChange(int position, int removed, int added);
    std::string bytesBetween(int from, int to) const;
    void replaceAllUndoably(const QString& text);
    void restartUndoHistory();
    void markBreaks(const QTextBlock& first, const std::vector<bool>& softBreaks);
    void setLineBreaks(QTextBlock block, int count);
    void recountLineBreaks(QTextBlock first, const QTextBlock& last);
    void recountSoftBreaks();
    void countBytes();
    void keepUndoOnlyWithoutPieces();
    void stepOverSoftBreaks(bool backwards);
    void selectLineOf(int position);
    // What of typed or pasted text the pane takes; the rest is announced as refused.
    QString takeable(QStringView text);

    qsizetype FLongParagraph = 16384;
    qsizetype FPiece = 4096;
    int FLinesPerBlock = 16;
    qsizetype FUndoHistoryLimit = qsizetype{16} << 20;
    // Characters Qt holds for the history of whole texts set; edits typed or pasted are left out.
    qsizetype FUndoHistoryHeld = 0;
    // Line breaks held inside blocks; each block's share lives in its user data, which keeps the sum
    // right when Qt deletes the block, so the count is shared with the document's blocks.
    std::shared_ptr<qint64> FLineBreaks = std::make_shared<qint64>(0);
    bool FSetting = false;
    // The text before (or, once taken back, after) the last whole-text step Qt's history does not hold.
    std::optional<std::string> FKeptText;
    bool FKeptTextIsRedo = false;
    // The document shown before (or, once taken back, after) the last text taken in a document of its own.
    std::optional<ShownDocument> FKeptDocument;
    bool FKeptDocumentIsRedo = false;
    std::vector<bool> FPendingBreaks;
    qint64 FSoftBreaks = 0;
    int FBlockCount = 1;
    qint64 FByteCount = 0;
    std::uint64_t FRevision = 0;
    // Where and when the last double click was, to tell a triple click.
    QPoint FDoubleClickAt;
    QElapsedTimer FSinceDoubleClick;
};
