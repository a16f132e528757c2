#pragma once

#include <QPixmap>
#include <QWidget>

// The small borderless black window shown during long steps. While it is
// visible the application shows the busy cursor.
class TSplashForm : public QWidget
{
    Q_OBJECT

public:
    explicit TSplashForm(QWidget *parent = nullptr);
    ~TSplashForm() override;

    // Without a picture the window shows the program name.
    void setPicture(const QPixmap &picture);
    const QPixmap &picture() const { return m_picture; }

    // Shows the window and paints it before returning, so it appears even
    // though the caller goes on to block the event loop.
    void showAndPaint();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void centreOnScreen();
    void setBusyCursor(bool busy);

    QPixmap m_picture;
    bool m_busyCursor = false;
};

// Shows a splash window for the lifetime of the guard, e.g. around a long
// search or a download, and closes it however the scope is left.
class SplashGuard
{
public:
    SplashGuard();
    ~SplashGuard();
    SplashGuard(const SplashGuard &) = delete;
    SplashGuard &operator=(const SplashGuard &) = delete;

private:
    TSplashForm *m_splash;
};
