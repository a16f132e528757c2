#pragma once

#include <QDialog>
#include <QPalette>
#include <QPixmap>

class AppContext;
class UserInterface;
class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;

// The welcome window after start-up: two pictures, one per offered theme,
// and "Do not show this on startup". Modeless; a picture applies its theme
// (through themeChosen) and closes the window; "Keep this look", the default
// button, closes it and changes nothing.
class TWelcomeForm : public QDialog
{
    Q_OBJECT

public:
    static constexpr const char *LeftTheme = "Carbon";
    static constexpr const char *RightTheme = "Aqua Light Slate";

    TWelcomeForm(AppContext &app, UserInterface &ui, QWidget *parent = nullptr);

    QToolButton *Image3 = nullptr;   // left picture, "Dark"
    QToolButton *Image2 = nullptr;   // right picture, "Light"
    QPushButton *KeepButton = nullptr;   // the default: closes, changing nothing
    QCheckBox *HideWelcomeFormCheck = nullptr;

    void Image3Click();
    void Image2Click();
    void HideWelcomeFormCheckClick();

    // A small picture of a window drawn in a palette: title, menu strip, a
    // grid with one highlighted row and a button.
    static QPixmap themePicture(const QPalette &palette, const QSize &size);
    // The palettes the two pictures are drawn from.
    static QPalette themePalette(const QString &style);

signals:
    void themeChosen(const QString &style);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();

    AppContext &m_app;
    UserInterface &m_ui;
};
