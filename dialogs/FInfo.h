// The program's modeless, always-on-top info window with name, version, description and two web links.
#pragma once

#include <QWidget>

class QIcon;
class QLabel;
class QPushButton;
class QString;

class TFormularInfo : public QWidget {
    Q_OBJECT
public:
    explicit TFormularInfo(QWidget* parent = nullptr);

    void SetProgramName(const QString& text);
    // Replaces the whole version line, its design prefix included.
    void SetVersion(const QString& text);
    // The donation text gets a blank, the text and "!".
    void AppendToDonationText(const QString& text);
    // Any of LF CR, CR LF, LF or CR starts a new line.
    void SetInfoText(const QString& text);
    void SetFormIcon(const QIcon& icon);

protected:
    bool event(QEvent* event) override;

private:
    void stayOnTop(bool onTop);
    void BtCloseClick();
    void Button1Click();
    void ImPicClick();
    void openOrComplain(const QString& address);
    void fitTexts();

    QPushButton* BtClose = nullptr;
    QLabel* LName = nullptr;
    QPushButton* Button1 = nullptr;
    QLabel* LInfo = nullptr;
    QLabel* LVersion = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* ImPic = nullptr;
};
