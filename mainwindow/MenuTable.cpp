// MenuTable: every command of the window once, with its caption, shortcut, picture and handler, and the menus
// and pop-up menus as lists of commands; the window builds its menus from it.
#include "mainwindow/MenuTable.h"

#include "mainwindow/MenuImageStyle.h"
#include "mainwindow/TextPane.h"
#include "mainwindow/UFmStegano.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QShortcut>

#include <algorithm>
#include <cassert>

namespace {

using Slot = MenuTable::Slot;
using Id = CommandId;

// The caption with a mnemonic on a letter no earlier entry of its menu took: a word's first letter where
// one is free, else any letter. used collects the letters taken, in lower case.
QString withMnemonic(const QString& caption, QString& used) {
    const auto freeAt = [&](bool wordStartsOnly) -> qsizetype {
        for (qsizetype at = 0; at < caption.size(); ++at) {
            const QChar letter = caption.at(at);
            const bool wordStart = at == 0 || !caption.at(at - 1).isLetterOrNumber();
            if (letter.isLetterOrNumber() && (wordStart || !wordStartsOnly) && !used.contains(letter.toLower()))
                return at;
        }
        return -1;
    };
    qsizetype at = freeAt(true);
    if (at < 0)
        at = freeAt(false);
    if (at < 0)
        return caption;
    used += caption.at(at).toLower();
    return caption.left(at) + u'&' + caption.mid(at);
}

} // namespace

std::span<const MenuTable::Command> MenuTable::Commands() {
    // The pane's own editing commands, started from the pop-up menu.
    const auto onPane = [](void (QPlainTextEdit::*edit)()) -> std::function<void(TFmStegano&)> {
        return [edit](TFmStegano& window) { (window.MText->*edit)(); };
    };
    static const Command commands[] = {
        {Id::OpenPicture, "OpenP", "NeuesBildffnen1", "Öffnen (Bild)", "Bild öffnen", Qt::CTRL | Qt::Key_O,
         MenuImage::OpenPicture, &TFmStegano::OpenPicture},
        {Id::SavePicture, "SaveP", "Bildspeichern1", "Speichern (Bild)", "Bild speichern", Qt::CTRL | Qt::Key_S,
         MenuImage::SavePicture, &TFmStegano::SavePicture},
        {Id::OpenText, "OpenT", "extffnen1", "Öffnen (Text)", "Text öffnen", Qt::CTRL | Qt::SHIFT | Qt::Key_O,
         MenuImage::OpenText, &TFmStegano::OpenText},
        {Id::SaveText, "SaveT", "extspeichern1", "Speichern (Text)", "Text speichern", Qt::CTRL | Qt::SHIFT | Qt::Key_S,
         MenuImage::SaveText, &TFmStegano::SaveText},
        {Id::Quit, "Beenden1", nullptr, "Beenden", nullptr, {}, MenuImage::Quit, &TFmStegano::Beenden1Click},
        {Id::ProgressOn, "An1", nullptr, "An", nullptr, {}, {}, &TFmStegano::An1Click},
        {Id::ProgressOff, "Aus1", nullptr, "Aus", nullptr, {}, {}, &TFmStegano::Aus1Click},
        {Id::PictureToText, "BildzuText1", "BildzuText2", "Bild zu Text", nullptr, Qt::Key_F2, MenuImage::PictureToText,
         &TFmStegano::CmdPictureToText},
        {Id::TextToPicture, "TextzuBild1", "TextzuBild2", "Text zu Bild", nullptr, Qt::Key_F3, MenuImage::TextToPicture,
         &TFmStegano::CmdTextToPicture},
        {Id::Seal,
         "SicherVerschluesseln1",
         "SicherVerschluesseln2",
         "Sicher verschlüsseln...",
         nullptr,
         Qt::SHIFT | Qt::Key_F4,
         {},
         &TFmStegano::CmdSeal},
        {Id::Unseal,
         "SicherEntschluesseln1",
         "SicherEntschluesseln2",
         "Sicher entschlüsseln...",
         nullptr,
         Qt::SHIFT | Qt::Key_F5,
         {},
         &TFmStegano::CmdUnseal},
        {Id::StealthHide,
         "UnauffaelligVerstecken1",
         "UnauffaelligVerstecken2",
         "Unauffällig verstecken...",
         nullptr,
         Qt::SHIFT | Qt::Key_F3,
         {},
         &TFmStegano::CmdStealthHide},
        {Id::StealthReveal,
         "UnauffaelligAuslesen1",
         "UnauffaelligAuslesen2",
         "Unauffällig auslesen...",
         nullptr,
         Qt::SHIFT | Qt::Key_F2,
         {},
         &TFmStegano::CmdStealthReveal},
        {Id::RandomPicture, "Zufallsbild1", "Zufallsbild2", "Zufallsbild", nullptr, Qt::CTRL | Qt::Key_R,
         MenuImage::RandomPicture, &TFmStegano::CmdRandomPicture},
        {Id::GreyScale, "Graustufen1", "Graustufen2", "Graustufen", nullptr, Qt::CTRL | Qt::Key_G, MenuImage::GreyScale,
         &TFmStegano::CmdGreyScale},
        {Id::Gradient, "Farbverlauf1", "Farbverlauf2", "Farbverlauf", nullptr, Qt::CTRL | Qt::Key_F,
         MenuImage::Gradient, &TFmStegano::CmdGradient},
        {Id::ResizePicture, "Bildgroesse1", "Bildgre1", "Bildgröße", nullptr, Qt::CTRL | Qt::Key_B,
         MenuImage::PictureSize, &TFmStegano::CmdResizePicture},
        {Id::CheckPicture,
         "Bildpruefen1",
         "Bildpruefen2",
         "Bild prüfen...",
         nullptr,
         Qt::CTRL | Qt::Key_P,
         {},
         &TFmStegano::CmdCheckPicture},
        {Id::Encrypt, "Verschlsseln1", "EncodeText2", "Verschlüsseln", "Text verschlüsseln", Qt::Key_F4,
         MenuImage::Encrypt, &TFmStegano::CmdEncrypt},
        {Id::Decrypt, "Entschlsseln1", "DecodeText2", "Entschlüsseln", "Text entschlüsseln", Qt::Key_F5,
         MenuImage::Decrypt, &TFmStegano::CmdDecrypt},
        {Id::Info, "Info1", nullptr, "Info", nullptr, {}, {}, &TFmStegano::Info1Click},
        {Id::ClearPicture, nullptr, "Bildlschen1", "Bild löschen", nullptr, {}, {}, &TFmStegano::CmdClearPicture},
        {Id::Cut,
         nullptr,
         "Ausschneiden1",
         "Ausschneiden",
         nullptr,
         Qt::CTRL | Qt::Key_X,
         {},
         onPane(&QPlainTextEdit::cut)},
        {Id::Copy, nullptr, "Kopieren1", "Kopieren", nullptr, Qt::CTRL | Qt::Key_C, {}, onPane(&QPlainTextEdit::copy)},
        {Id::Paste,
         nullptr,
         "Einfuegen1",
         "Einfügen",
         nullptr,
         Qt::CTRL | Qt::Key_V,
         {},
         onPane(&QPlainTextEdit::paste)},
        {Id::Delete, nullptr, "Loeschen1", "Löschen", nullptr, {}, {}, &TFmStegano::Loeschen1Click},
        {Id::SelectAll,
         nullptr,
         "Allesmarkieren1",
         "Alles markieren",
         nullptr,
         Qt::CTRL | Qt::Key_A,
         {},
         onPane(&QPlainTextEdit::selectAll)},
    };
    return commands;
}

const MenuTable::Command& MenuTable::Of(CommandId id) {
    const std::span<const Command> commands = Commands();
    const auto found = std::find_if(commands.begin(), commands.end(), [id](const Command& c) { return c.Id == id; });
    assert(found != commands.end());
    return *found;
}

std::span<const MenuTable::Menu> MenuTable::MainMenus() {
    static const Slot datei[] = {Id::OpenPicture, Id::SavePicture,  Slot::Line("N1"), Id::OpenText,
                                 Id::SaveText,    Slot::Line("N2"), Id::Quit};
    static const Slot codieren[] = {Id::PictureToText, Slot::Line("N5"),  Id::TextToPicture, Slot::Line("N8"), Id::Seal,
                                    Id::Unseal,        Slot::Line("N10"), Id::StealthHide,   Id::StealthReveal};
    static const Slot bild[] = {Id::RandomPicture, Id::GreyScale, Id::Gradient, Id::ResizePicture, Id::CheckPicture};
    static const Slot text[] = {Id::Encrypt, Id::Decrypt};
    static const Menu menus[] = {
        {"Datei1", "Datei", datei},
        {"Codieren1", "Codieren", codieren},
        {"Bild1", "Bild", bild},
        {"ext1", "Text", text},
    };
    return menus;
}

std::span<const MenuTable::Menu> MenuTable::PopupMenus() {
    static const Slot bild[] = {Id::PictureToText, Id::StealthHide,  Id::StealthReveal, Slot::Line("N3"),
                                Id::RandomPicture, Id::GreyScale,    Id::Gradient,      Id::ResizePicture,
                                Id::CheckPicture,  Slot::Line("N4"), Id::OpenPicture,   Id::SavePicture,
                                Id::ClearPicture};
    static const Slot text[] = {
        Id::Cut,           Id::Copy,        Id::Paste,         Id::Delete,       Id::SelectAll, Slot::Line("N7"),
        Id::TextToPicture, Id::Encrypt,     Id::Decrypt,       Slot::Line("N9"), Id::Seal,      Id::Unseal,
        Slot::Line("N11"), Id::StealthHide, Id::StealthReveal, Slot::Line("N6"), Id::OpenText,  Id::SaveText};
    static const Menu menus[] = {{"PopMenBild", nullptr, bild}, {"PopMenText", nullptr, text}};
    return menus;
}

void TFmStegano::addItems(QWidget* menu, std::span<const MenuTable::Slot> entries, bool inPopup) {
    // The letters the menu's entries already took; the menu bar's titles are among its entries.
    QString used;
    for (const QAction* entry : menu->actions())
        if (const qsizetype at = entry->text().indexOf(u'&'); at >= 0 && at + 1 < entry->text().size())
            used += entry->text().at(at + 1).toLower();
    for (const MenuTable::Slot& slot : entries) {
        if (!slot.Command) {
            // A separator without text: some styles draw a separator's text beside its line.
            auto* line = new QAction(menu);
            line->setObjectName(QLatin1String(slot.LineName));
            line->setSeparator(true);
            menu->addAction(line);
            continue;
        }
        const MenuTable::Command& row = MenuTable::Of(*slot.Command);
        const char* caption = inPopup && row.PopupCaption != nullptr ? row.PopupCaption : row.Caption;
        auto* item = new QAction(withMnemonic(QString::fromUtf8(caption), used), menu);
        item->setObjectName(QLatin1String(inPopup ? row.PopupName : row.MainName));
        item->setShortcut(row.Shortcut);
        if (row.Image)
            item->setIcon(MenuImageIcon(static_cast<int>(*row.Image), !inPopup));
        connect(item, &QAction::triggered, this, [this, &row] { runGuarded(row.Handler); });
        menu->addAction(item);
    }
}

void TFmStegano::createMenus() {
    menuBar()->setObjectName(QStringLiteral("MainMenu"));
    QString usedOnBar;
    const auto addMenu = [this, &usedOnBar](const MenuTable::Menu& table) {
        QMenu* menu = menuBar()->addMenu(withMnemonic(QString::fromUtf8(table.Caption), usedOnBar));
        menu->setObjectName(QLatin1String(table.Name));
        addItems(menu, table.Slots, false);
        return menu;
    };
    const std::span<const MenuTable::Menu> menus = MenuTable::MainMenus();
    addMenu(menus.front());
    // The hidden menu "Eigenschaften" holds the choice whether the gauge shows.
    const Slot progressItems[] = {Id::ProgressOn, Id::ProgressOff};
    QMenu* eigenschaften = addMenu({"Eigenschaften1", "Eigenschaften", {}});
    eigenschaften->menuAction()->setVisible(false);
    QMenu* progress = eigenschaften->addMenu(QStringLiteral("&Fortschrittsanzeige"));
    progress->setObjectName(QStringLiteral("Fortschrittsanzeige1"));
    addItems(progress, progressItems, false);
    auto* progressGroup = new QActionGroup(this);
    for (QAction* item : progress->actions()) {
        item->setCheckable(true);
        progressGroup->addAction(item);
    }
    progress->actions().front()->setChecked(true);
    for (const MenuTable::Menu& menu : menus.subspan(1))
        addMenu(menu);
    // "Info" is an item of the menu bar itself, without a menu of its own.
    const Slot info[] = {Id::Info};
    addItems(menuBar(), info, false);
    // F10 opens the menu bar's first menu, from which the arrow keys reach every other.
    auto* openMenuBar = new QShortcut(QKeySequence(Qt::Key_F10), this);
    openMenuBar->setObjectName(QStringLiteral("MenuBarKey"));
    connect(openMenuBar, &QShortcut::activated, this, [this] {
        for (QAction* entry : menuBar()->actions())
            if (entry->isVisible()) {
                menuBar()->setActiveAction(entry);
                return;
            }
    });
}

void TFmStegano::createPopupMenus() {
    const std::span<const MenuTable::Menu> menus = MenuTable::PopupMenus();
    PopMenBild = new QMenu(this);
    PopMenText = new QMenu(this);
    for (std::size_t index = 0; index < menus.size(); ++index) {
        QMenu* popup = index == 0 ? PopMenBild : PopMenText;
        popup->setObjectName(QLatin1String(menus[index].Name));
        addItems(popup, menus[index].Slots, true);
        // The pop-up items show their keys but take them only while their menu is open; otherwise the
        // main menu's items and the pane's own editing keys act, so no key is claimed twice.
        for (QAction* item : popup->actions())
            item->setShortcutContext(Qt::WidgetShortcut);
    }
    connect(SBScroll, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopMenBild->popup(SBScroll->viewport()->mapToGlobal(at)); });
    connect(MText, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopMenText->popup(MText->viewport()->mapToGlobal(at)); });
}

// The main menu's images are 37 x 36 and the pop-up menus' 21 x 20. Made last, the styles outlive
// the menus they serve.
void TFmStegano::showMenuImagesAtTheirSize() {
    auto* large = new MenuImageStyle(QSize(37, 36));
    auto* small = new MenuImageStyle(QSize(21, 20));
    for (QStyle* style : {static_cast<QStyle*>(large), static_cast<QStyle*>(small)})
        style->setParent(this);
    for (QMenu* menu : menuBar()->findChildren<QMenu*>())
        menu->setStyle(large);
    for (QMenu* popup : {PopMenBild, PopMenText})
        popup->setStyle(small);
}
