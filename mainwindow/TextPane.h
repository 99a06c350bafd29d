// The text pane: a plain-text editor that holds the program's bytes exactly and stays quick on huge texts.
#pragma once

#include <QPlainTextEdit>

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
    // Bytes of the whole text, a line break counting two; does not walk the text while typing.
    qint64 ByteCount() const;
    // Replaces the selection, as pasting does.
    void InsertBytes(std::string_view bytes);

    // Paragraphs longer than longParagraph characters are held in pieces of piece characters.
    void SetParagraphLimits(qsizetype longParagraph, qsizetype piece);

signals:
    // After every change of the content: typing, clipboard commands and SetBytes.
    void BytesChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void onContentsChange(int position, int removed, int added);
    std::string bytesBetween(int from, int to) const;
    void replaceAllUndoably(const QString& text);
    void markBreaks(const QTextBlock& first, const std::vector<bool>& softBreaks);
    void recountSoftBreaks();
    void keepUndoOnlyWithoutPieces();
    void stepOverSoftBreaks(bool backwards);

    qsizetype FLongParagraph = 16384;
    qsizetype FPiece = 4096;
    bool FSetting = false;
    std::vector<bool> FPendingBreaks;
    qint64 FSoftBreaks = 0;
    int FBlockCount = 1;
};
