#include "mainwindow/TextPane.h"

#include "mainwindow/TextPaneCodec.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace {

// A block whose state is this ends in a cut of a long paragraph, not in a line break.
constexpr int kSoftEnd = 1;
constexpr int kHardEnd = -1;

bool endsSoftly(const QTextBlock& block) {
    return block.userState() == kSoftEnd && block.next().isValid();
}

class SettingScope {
public:
    explicit SettingScope(bool& flag) : FFlag(flag) { FFlag = true; }
    SettingScope(const SettingScope&) = delete;
    SettingScope& operator=(const SettingScope&) = delete;
    ~SettingScope() { FFlag = false; }

private:
    bool& FFlag;
};

} // namespace

TextPane::TextPane(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Dropped files belong to the window; text is moved with the clipboard commands.
    setAcceptDrops(false);
    connect(document(), &QTextDocument::contentsChange, this, &TextPane::onContentsChange);
}

void TextPane::SetParagraphLimits(qsizetype longParagraph, qsizetype piece) {
    FLongParagraph = longParagraph;
    FPiece = std::max<qsizetype>(piece, 1);
}

void TextPane::SetBytes(std::string_view bytes) {
    const TextPaneCodec::PieceText pieces =
        TextPaneCodec::CutLongParagraphs(TextPaneCodec::ToPaneText(bytes), FLongParagraph, FPiece);
    const qint64 softBreaks = std::count(pieces.softBreaks.begin(), pieces.softBreaks.end(), true);
    // Without pieces before or after, the new text replaces the old as one step that Ctrl+Z takes back.
    const bool undoable = FSoftBreaks == 0 && softBreaks == 0 && document()->isUndoRedoEnabled();
    FSoftBreaks = softBreaks;
    {
        const SettingScope setting(FSetting);
        if (undoable) {
            replaceAllUndoably(pieces.text);
        } else {
            document()->setUndoRedoEnabled(false);
            setPlainText(pieces.text);
        }
        if (FSoftBreaks > 0)
            markBreaks(document()->firstBlock(), pieces.softBreaks);
    }
    FBlockCount = document()->blockCount();
    document()->setUndoRedoEnabled(FSoftBreaks == 0);
    emit BytesChanged();
}

void TextPane::replaceAllUndoably(const QString& text) {
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    cursor.endEditBlock();
    cursor.movePosition(QTextCursor::Start);
    setTextCursor(cursor);
}

void TextPane::markBreaks(const QTextBlock& first, const std::vector<bool>& softBreaks) {
    QTextBlock block = first;
    for (const bool soft : softBreaks) {
        block.setUserState(soft ? kSoftEnd : kHardEnd);
        block = block.next();
    }
}

std::string TextPane::Bytes() const {
    // Without pieces every block end is a line break, so the document's raw text, whose block ends are
    // paragraph separators, converts in one go.
    if (FSoftBreaks == 0)
        return TextPaneCodec::FromPaneText(document()->toRawText());
    return bytesBetween(0, document()->characterCount() - 1);
}

std::string TextPane::SelectedBytes() const {
    const QTextCursor cursor = textCursor();
    return bytesBetween(cursor.selectionStart(), cursor.selectionEnd());
}

std::string TextPane::bytesBetween(int from, int to) const {
    std::string bytes;
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        const int start = std::max(from, block.position());
        const int end = std::min(to, block.position() + block.length() - 1);
        bytes += TextPaneCodec::FromPaneText(QStringView(block.text()).mid(start - block.position(), end - start));
        const bool breakInRange = block.position() + block.length() - 1 < to && block.next().isValid();
        if (breakInRange && !endsSoftly(block))
            bytes += "\r\n";
    }
    return bytes;
}

qint64 TextPane::ByteCount() const {
    const qint64 separators = document()->blockCount() - 1;
    const qint64 characters = document()->characterCount() - 1 - separators;
    return characters + 2 * (separators - FSoftBreaks);
}

void TextPane::InsertBytes(std::string_view bytes) {
    const TextPaneCodec::PieceText pieces =
        TextPaneCodec::CutLongParagraphs(TextPaneCodec::ToPaneText(bytes), FLongParagraph, FPiece);
    const bool cut = std::find(pieces.softBreaks.begin(), pieces.softBreaks.end(), true) != pieces.softBreaks.end();
    if (cut)
        document()->setUndoRedoEnabled(false);
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    FPendingBreaks = pieces.softBreaks;
    cursor.insertText(pieces.text);
    cursor.endEditBlock();
    FPendingBreaks.clear();
    setTextCursor(cursor);
    ensureCursorVisible();
}

// Qt keeps a block's state with the first part when a block splits and with the last part when blocks
// merge; a block's state says how its end is broken, so after a split the state moves to the last part.
void TextPane::onContentsChange(int position, int /*removed*/, int added) {
    if (FSetting)
        return;
    if (FSoftBreaks > 0 || !FPendingBreaks.empty()) {
        const QTextBlock first = document()->findBlock(position);
        QTextBlock last = document()->findBlock(position + added);
        const bool split = first.blockNumber() != last.blockNumber();
        if (split) {
            const int endState = first.userState();
            std::vector<bool> breaks = FPendingBreaks;
            breaks.resize(static_cast<std::size_t>(last.blockNumber() - first.blockNumber()), false);
            markBreaks(first, breaks);
            last.setUserState(endState);
        }
        FPendingBreaks.clear();
        // A line break typed or pasted over a cut keeps the block count but drops a soft break.
        if (split || document()->blockCount() != FBlockCount)
            recountSoftBreaks();
    }
    FBlockCount = document()->blockCount();
    emit BytesChanged();
}

void TextPane::recountSoftBreaks() {
    qint64 soft = 0;
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next())
        soft += endsSoftly(block) ? 1 : 0;
    FSoftBreaks = soft;
    if (FSoftBreaks == 0)
        keepUndoOnlyWithoutPieces();
}

// Switching undo back on clears Qt's stacks, which must not happen inside the document's own edit.
void TextPane::keepUndoOnlyWithoutPieces() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (FSoftBreaks == 0)
                document()->setUndoRedoEnabled(true);
        },
        Qt::QueuedConnection);
}

void TextPane::stepOverSoftBreaks(bool backwards) {
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection())
        return;
    const auto move = backwards ? QTextCursor::PreviousCharacter : QTextCursor::NextCharacter;
    while (backwards ? cursor.atBlockStart() && endsSoftly(cursor.block().previous())
                     : cursor.atBlockEnd() && endsSoftly(cursor.block()))
        cursor.movePosition(move);
    setTextCursor(cursor);
}

void TextPane::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (FSoftBreaks > 0 && (key == Qt::Key_Backspace || key == Qt::Key_Delete))
        stepOverSoftBreaks(key == Qt::Key_Backspace);
    // Qt's own Enter first re-formats an empty block, which reads like a split and would make the end of
    // an emptied piece a line break; inserting the break as bytes keeps the pieces' ends as they are.
    const bool plainEnter = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && plainEnter && FSoftBreaks > 0) {
        InsertBytes("\r\n");
        event->accept();
        return;
    }
    // Shift+Enter would insert a line separator; here every Enter is a line break.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (event->modifiers() & Qt::ShiftModifier)) {
        QKeyEvent plain(event->type(), key, event->modifiers() & ~Qt::ShiftModifier, event->text(),
                        event->isAutoRepeat(), static_cast<ushort>(event->count()));
        QPlainTextEdit::keyPressEvent(&plain);
        event->setAccepted(plain.isAccepted());
        return;
    }
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint()) {
        const QString kept = TextPaneCodec::Sanitise(text);
        if (kept != text) {
            QKeyEvent sanitised(event->type(), key, event->modifiers(), kept, event->isAutoRepeat(),
                                static_cast<ushort>(event->count()));
            QPlainTextEdit::keyPressEvent(&sanitised);
            event->setAccepted(sanitised.isAccepted());
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TextPane::inputMethodEvent(QInputMethodEvent* event) {
    const QString kept = TextPaneCodec::Sanitise(event->commitString());
    if (kept == event->commitString()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent sanitised(event->preeditString(), event->attributes());
    sanitised.setCommitString(kept, event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&sanitised);
    event->setAccepted(sanitised.isAccepted());
}

QMimeData* TextPane::createMimeDataFromSelection() const {
    const std::string bytes = SelectedBytes();
    auto* data = new QMimeData;
    data->setData(kBytesMimeType, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    data->setText(TextPaneCodec::ToForeignText(bytes));
    return data;
}

bool TextPane::canInsertFromMimeData(const QMimeData* source) const {
    return source != nullptr && (source->hasFormat(kBytesMimeType) || source->hasText());
}

void TextPane::insertFromMimeData(const QMimeData* source) {
    if (source == nullptr)
        return;
    if (source->hasFormat(kBytesMimeType)) {
        const QByteArray bytes = source->data(kBytesMimeType);
        InsertBytes(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } else if (source->hasText()) {
        InsertBytes(TextPaneCodec::FromPaneText(source->text()));
    }
}
