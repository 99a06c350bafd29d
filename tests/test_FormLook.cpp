/*
 * Builds the program's dialogs for real and measures them on screen, so that a text too long for
 * its place shows up as a failing number. The table kForms makes a fresh window for each check,
 * and expectNothingClipped compares the size a visible label needs with the size it was given.
 * That measurement needs a window that is already exposed, because labels that are not visible are
 * passed over. The font faces are a setting that outlives a window, so they are chosen before a
 * window is built and set back to the empty list at the end.
 */
#include "dialogs/ColourBox.h"
#include "dialogs/FInfo.h"
#include "dialogs/FormLook.h"
#include "dialogs/UFmColourGradient.h"
#include "dialogs/UFmGroesse.h"
#include "dialogs/UFmKey.h"
#include "dialogs/WebAddress.h"
#include "tests/DialogTestSupport.h"

#include <QFont>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Texts are put in before measuring, since a label without text is passed over and would prove
// nothing about the layout.
std::unique_ptr<QWidget> filledInfoWindow() {
    auto info = std::make_unique<TFormularInfo>();
    const QString shown = ShownWebAddress(AuthorWebAddress());
    info->SetProgramName(QStringLiteral("Pixtarn in Bilddateien"));
    info->SetVersion(QStringLiteral("2.0.9"));
    info->AppendToDonationText(shown);
    info->SetInfoText(QStringLiteral("Quelle: ") + shown +
                      QStringLiteral("\n\rMithilfe dieses Programms kann man einen Text in ein Bitmap speichern "
                                     "und wieder laden.\n\rGeschrieben von Drosvik!"));
    return info;
}

struct FormCase {
    const char* name;
    // Each call gives a new window that the caller owns, so no size or text carries over from one
    // face to the next.
    std::function<std::unique_ptr<QWidget>()> make;
};

const FormCase kForms[] = {
    {"FmKey", [] { return std::make_unique<TFmKey>(); }},
    {"FmGroesse", [] { return std::make_unique<TFmGroesse>(); }},
    {"FmColGrad", [] { return std::make_unique<TFmColGrad>(); }},
    {"FormularInfo", filledInfoWindow},
};

// Every label holds its whole text within its own rectangle, inside its parent, overlapping no other component.
void expectNothingClipped(const QWidget& form) {
    // The search goes down through all levels, so a nested label is held against its own parent
    // and not against the form.
    for (const QLabel* label : form.findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        SCOPED_TRACE(label->objectName().toStdString());
        const QRect own = label->geometry();
        EXPECT_TRUE(label->parentWidget()->rect().contains(own)) << "outside its window";
        if (label->wordWrap()) {
            // A wrapping label has no single natural width, so what must fit is the height its
            // text needs at the present width.
            EXPECT_LE(label->heightForWidth(own.width()), own.height());
        } else {
            EXPECT_LE(label->sizeHint().width(), own.width());
            EXPECT_LE(label->sizeHint().height(), own.height());
        }
        // Siblings share one coordinate system, so their rectangles can be compared directly; a
        // child that is a window of its own is placed in screen coordinates and is left out.
        for (const QWidget* other : label->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other != label && other->isVisible() && !other->isWindow()) {
                EXPECT_FALSE(own.intersects(other->geometry())) << "overlaps " << other->objectName().toStdString();
            }
        }
    }
    for (const QPushButton* button : form.findChildren<QPushButton*>()) {
        if (!button->text().isEmpty()) {
            EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), button->width())
                << button->objectName().toStdString();
        }
    }
}

// With the faces the set-up installs and with plainly wider ones, every dialog shows its texts whole.
TEST(FormLook, NoLabelIsCutInAnyFace) {
    for (const QStringList& faces :
         {QStringList{}, QStringList{QStringLiteral("DejaVu Sans")}, QStringList{QStringLiteral("DejaVu Serif")}}) {
        SCOPED_TRACE(faces.isEmpty() ? "installed faces" : faces.front().toStdString());
        SetFormFaces(faces);
        for (const FormCase& form : kForms) {
            SCOPED_TRACE(form.name);
            std::unique_ptr<QWidget> window = form.make();
            window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
            expectNothingClipped(*window);
        }
    }
    SetFormFaces({});
}

// The set-up installs the condensed face, so the layout gets the narrow face it was made for.
TEST(FormLook, TheNarrowFaceIsInstalled) {
    // QFontInfo names the font that was really matched, where the QFont would only repeat the
    // family asked for.
    const QFontInfo used(FormFont(11));
    EXPECT_TRUE(used.family().contains(QStringLiteral("Condensed")) || used.family() == QStringLiteral("Tahoma") ||
                used.family() == QStringLiteral("Liberation Sans") || used.family() == QStringLiteral("Arimo") ||
                used.family() == QStringLiteral("Arial"))
        << used.family().toStdString() << " " << used.styleName().toStdString();
}

TEST(FormLook, ModalDialogsHaveACaptionAndACloseButtonOnly) {
    for (const FormCase& form : kForms) {
        std::unique_ptr<QWidget> window = form.make();
        if (!qobject_cast<QDialog*>(window.get()))
            continue;
        SCOPED_TRACE(form.name);
        const Qt::WindowFlags flags = window->windowFlags();
        EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
        EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));
    }
}

TEST(FormLook, GradientDialogLeavesRoomBelowOk) {
    TFmColGrad dialog;
    // QRect::bottom() is top + height - 1, hence the extra 1: in a dialog 100 high, a button at 60
    // with height 25 has its bottom at 84 and leaves 15 free rows.
    EXPECT_GE(dialog.height() - Component<QPushButton>(dialog, "BtOk")->geometry().bottom() - 1, 8);
}

// A colour name too long for the closed box is cut with "…"; a short one is shown whole.
TEST(FormLook, LongColourNamesAreElided) {
    TFmColGrad dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* box = Component<ColourBox>(dialog, "CoBoFrom");
    const struct {
        QString name;
        bool cut;
    } cases[] = {{QStringLiteral("clRed"), false},
                 {QStringLiteral("clGradientInactiveCaption"), true},
                 {QStringLiteral("clInactiveCaptionText"), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        box->setCurrentIndex(box->findText(c.name));
        const QString shown = box->ShownText();
        if (c.cut) {
            // The ellipsis is a single QChar, so chopping one character leaves exactly the part of
            // the name that was kept.
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            EXPECT_TRUE(c.name.startsWith(shown.chopped(1)));
        } else {
            EXPECT_EQ(shown, c.name);
        }
        EXPECT_LE(box->fontMetrics().horizontalAdvance(shown), box->width() - box->iconSize().width());
    }
}

} // namespace
