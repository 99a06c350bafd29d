#include "mainwindow/TextPane.h"

#include "cipher/SecretBytes.h"
#include "mainwindow/TextPaneCodec.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <utility>

namespace {

// A block whose state is this ends in a cut of a long paragraph, not in a line break.
constexpr int kSoftEnd = 1;
constexpr int kHardEnd = -1;

// Below this many bytes a text set costs Qt's history less than a document of its own.
constexpr std::size_t kBuiltTextBytes = std::size_t{1} << 16;

// A block's line breaks held inside it, added to the pane's count while the block lives.
class LineBreakCount : public QTextBlockUserData {
public:
    LineBreakCount(std::shared_ptr<qint64> total, int count) : FTotal(std::move(total)), FCount(count) {
        *FTotal += FCount;
    }
    LineBreakCount(const LineBreakCount&) = delete;
    LineBreakCount& operator=(const LineBreakCount&) = delete;
    ~LineBreakCount() override { *FTotal -= FCount; }

    void Set(int count) {
        *FTotal += count - FCount;
        FCount = count;
    }

private:
    std::shared_ptr<qint64> FTotal;
    int FCount;
};

int lineBreaksIn(const QTextBlock& block) {
    return static_cast<int>(block.text().count(QChar(TextPaneCodec::kLineBreakInBlock)));
}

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

void TextPane::SetParagraphLimits(qsizetype longParagraph, qsizetype piece, int linesPerBlock) {
    FLongParagraph = longParagraph;
    FPiece = std::max<qsizetype>(piece, 1);
    FLinesPerBlock = linesPerBlock;
}

void TextPane::SetUndoHistoryLimit(qsizetype characters) {
    FUndoHistoryLimit = characters;
}

// A step Qt takes into its history is taken back by Qt; for any other the pane keeps the text replaced.
void TextPane::SetBytes(std::string_view bytes) {
    forgetKeptDocument();
    std::optional<std::string> replaced;
    setBytes(bytes, &replaced);
    forgetKeptText();
    FKeptText = std::move(replaced);
    FKeptTextIsRedo = false;
}

void TextPane::forgetKeptText() {
    if (FKeptText)
        WipeString(*FKeptText);
    FKeptText.reset();
}

bool TextPane::swapKeptText(bool undoing) {
    if (!FKeptText || FKeptTextIsRedo == undoing)
        return false;
    std::string shown = Bytes();
    setBytes(*FKeptText, nullptr);
    WipeString(*FKeptText);
    FKeptText = std::move(shown);
    FKeptTextIsRedo = undoing;
    return true;
}

PaneTextBuilder::Settings TextPane::BuilderSettings() const {
    return {FLongParagraph,
            FPiece,
            FLinesPerBlock,
            document()->defaultFont(),
            document()->defaultTextOption(),
            document()->documentMargin()};
}

void TextPane::SetBytes(std::string_view bytes, PaneTextBuilder& builder) {
    std::optional<BuiltPaneText> built = builder.Finish(bytes);
    if (built && built->bytes >= kBuiltTextBytes)
        showBuiltText(std::move(*built));
    else
        SetBytes(bytes);
}

void TextPane::showBuiltText(BuiltPaneText built) {
    forgetKeptText();
    forgetKeptDocument();
    FKeptDocument = shownDocument();
    FKeptDocumentIsRedo = false;
    QTextDocument* const document = built.document.release();
    document->setParent(this);
    document->setDocumentLayout(new QPlainTextDocumentLayout(document));
    {
        const SettingScope setting(FSetting);
        showDocument({document, std::make_shared<qint64>(0),
                      std::count(built.softBreaks.begin(), built.softBreaks.end(), true), 0});
        if (FSoftBreaks > 0)
            markBreaks(document->firstBlock(), built.softBreaks);
        QTextBlock block = document->firstBlock();
        for (const int count : built.lineBreaks) {
            setLineBreaks(block, count);
            block = block.next();
        }
    }
    document->setUndoRedoEnabled(FSoftBreaks == 0);
    settle();
}

TextPane::ShownDocument TextPane::shownDocument() {
    return {document(), FLineBreaks, FSoftBreaks, FUndoHistoryHeld};
}

// The document left becomes the pane's own, so that showing another does not delete it with the exchange.
void TextPane::showDocument(const ShownDocument& shown) {
    QTextDocument* const left = document();
    disconnect(left, &QTextDocument::contentsChange, this, &TextPane::onContentsChange);
    left->setParent(this);
    setDocument(shown.document);
    connect(shown.document, &QTextDocument::contentsChange, this, &TextPane::onContentsChange);
    FLineBreaks = shown.lineBreaks;
    FSoftBreaks = shown.softBreaks;
    FUndoHistoryHeld = shown.undoHistoryHeld;
}

bool TextPane::swapKeptDocument(bool undoing) {
    if (!FKeptDocument || FKeptDocumentIsRedo == undoing)
        return false;
    const ShownDocument kept = *FKeptDocument;
    FKeptDocument = shownDocument();
    FKeptDocumentIsRedo = undoing;
    showDocument(kept);
    settle();
    return true;
}

void TextPane::forgetKeptDocument() {
    if (FKeptDocument)
        delete FKeptDocument->document;
    FKeptDocument.reset();
}

// After every change of the content.
void TextPane::settle() {
    FBlockCount = document()->blockCount();
    countBytes();
    emit BytesChanged();
}

void TextPane::setBytes(std::string_view bytes, std::optional<std::string>* replaced) {
    const TextPaneCodec::PieceText pieces = TextPaneCodec::ToPieceText(bytes, FLongParagraph, FPiece, FLinesPerBlock);
    const qint64 softBreaks = std::count(pieces.softBreaks.begin(), pieces.softBreaks.end(), true);
    // Without pieces before or after, the new text replaces the old as one step that Ctrl+Z takes back.
    const bool undoable = FSoftBreaks == 0 && softBreaks == 0 && document()->isUndoRedoEnabled();
    if (!undoable && replaced != nullptr)
        *replaced = Bytes();
    FSoftBreaks = softBreaks;
    {
        const SettingScope setting(FSetting);
        if (undoable) {
            if (FUndoHistoryHeld + pieces.text.size() > FUndoHistoryLimit)
                restartUndoHistory();
            FUndoHistoryHeld += pieces.text.size();
            replaceAllUndoably(pieces.text);
        } else {
            document()->setUndoRedoEnabled(false);
            setPlainText(pieces.text);
            FUndoHistoryHeld = pieces.text.size();
        }
        if (FSoftBreaks > 0)
            markBreaks(document()->firstBlock(), pieces.softBreaks);
        QTextBlock block = document()->firstBlock();
        for (const int count : pieces.lineBreaks) {
            setLineBreaks(block, count);
            block = block.next();
        }
    }
    document()->setUndoRedoEnabled(FSoftBreaks == 0);
    settle();
}

void TextPane::replaceAllUndoably(const QString& text) {
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    cursor.endEditBlock();
    setTextCursor(QTextCursor(document()));
}

// Qt lets go of the texts it keeps for the history only when a text is set with undo switched off.
void TextPane::restartUndoHistory() {
    const QString shown = document()->toRawText();
    document()->setUndoRedoEnabled(false);
    setPlainText(shown);
    document()->setUndoRedoEnabled(true);
    recountLineBreaks(document()->firstBlock(), document()->lastBlock());
    FUndoHistoryHeld = shown.size();
}

void TextPane::markBreaks(const QTextBlock& first, const std::vector<bool>& softBreaks) {
    QTextBlock block = first;
    for (const bool soft : softBreaks) {
        block.setUserState(soft ? kSoftEnd : kHardEnd);
        block = block.next();
    }
}

void TextPane::setLineBreaks(QTextBlock block, int count) {
    if (auto* data = static_cast<LineBreakCount*>(block.userData()))
        data->Set(count);
    else if (count > 0)
        block.setUserData(new LineBreakCount(FLineBreaks, count));
}

void TextPane::recountLineBreaks(QTextBlock first, const QTextBlock& last) {
    for (; first.isValid(); first = first.next()) {
        setLineBreaks(first, lineBreaksIn(first));
        if (first == last)
            break;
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
    return FByteCount;
}

void TextPane::countBytes() {
    const qint64 separators = document()->blockCount() - 1;
    const qint64 characters = document()->characterCount() - 1 - separators;
    FByteCount = characters + *FLineBreaks + 2 * (separators - FSoftBreaks);
    ++FRevision;
}

void TextPane::InsertBytes(std::string_view bytes) {
    const TextPaneCodec::PieceText pieces = TextPaneCodec::ToPieceText(bytes, FLongParagraph, FPiece, FLinesPerBlock);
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
    // Blocks Qt deleted took their share of line breaks along; the blocks changed are counted afresh.
    recountLineBreaks(document()->findBlock(position), document()->findBlock(position + added));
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
    settle();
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
    if ((event->matches(QKeySequence::Undo) && !document()->isUndoAvailable() &&
         (swapKeptText(true) || swapKeptDocument(true))) ||
        (event->matches(QKeySequence::Redo) && !document()->isRedoAvailable() &&
         (swapKeptText(false) || swapKeptDocument(false)))) {
        event->accept();
        return;
    }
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
        const QString kept = TextPaneCodec::Sanitise(takeable(text));
        if (kept.isEmpty()) {
            event->accept();
            return;
        }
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

void TextPane::mouseDoubleClickEvent(QMouseEvent* event) {
    FDoubleClickAt = event->position().toPoint();
    FSinceDoubleClick.start();
    QPlainTextEdit::mouseDoubleClickEvent(event);
}

// A triple click selects a line, as it does where every line is a block of its own.
void TextPane::mousePressEvent(QMouseEvent* event) {
    const bool tripleClick =
        event->button() == Qt::LeftButton && FSinceDoubleClick.isValid() &&
        FSinceDoubleClick.elapsed() < QApplication::doubleClickInterval() &&
        (event->position().toPoint() - FDoubleClickAt).manhattanLength() < QApplication::startDragDistance();
    QPlainTextEdit::mousePressEvent(event);
    if (tripleClick)
        selectLineOf(cursorForPosition(event->position().toPoint()).position());
}

// From the start of the position's line to the start of the next, the break included.
void TextPane::selectLineOf(int position) {
    const QTextBlock block = document()->findBlock(position);
    const QString text = block.text();
    const int offset = position - block.position();
    const auto separator = QChar(TextPaneCodec::kLineBreakInBlock);
    const qsizetype start = offset > 0 ? text.lastIndexOf(separator, offset - 1) + 1 : 0;
    const qsizetype end = text.indexOf(separator, offset);
    if (start == 0 && end < 0)
        return; // the block is one line: the selection Qt made is the line
    QTextCursor cursor(document());
    cursor.setPosition(block.position() + static_cast<int>(start));
    if (end >= 0)
        cursor.setPosition(block.position() + static_cast<int>(end) + 1, QTextCursor::KeepAnchor);
    else
        cursor.setPosition(std::min(block.position() + block.length(), document()->characterCount() - 1),
                           QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

QString TextPane::takeable(QStringView text) {
    TextPaneCodec::Representable split = TextPaneCodec::SplitRepresentable(text);
    if (!split.missing.isEmpty())
        emit CharactersRefused(split.missing);
    return std::move(split.kept);
}

void TextPane::inputMethodEvent(QInputMethodEvent* event) {
    const QString kept = TextPaneCodec::Sanitise(takeable(event->commitString()));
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
        InsertBytes(TextPaneCodec::FromPaneText(takeable(source->text())));
    }
}
