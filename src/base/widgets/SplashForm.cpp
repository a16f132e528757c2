/*
 * A borderless black splash window. It centres itself on the primary screen, paints its picture or
 * the program name, and holds one entry on the override-cursor stack while it is visible.
 * SplashGuard creates, shows and deletes one around a scope.
 */
#include "base/widgets/SplashForm.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

TSplashForm::TSplashForm(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("SplashForm"));
    setFixedSize(408, 149);
    // Auto-fill with a black Window colour keeps the background black even before the first paint.
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
}

TSplashForm::~TSplashForm()
{
    // Pops a wait cursor that is still held, so deleting a visible splash leaves no stale cursor.
    setBusyCursor(false);
}

void TSplashForm::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    update();
}

void TSplashForm::showAndPaint()
{
    centreOnScreen();
    show();
    raise();
    // repaint paints at once. processEvents then lets the window system show the window while
    // keyboard and mouse input stay queued.
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TSplashForm::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!m_picture.isNull()) {
        // For example, an 800x200 picture scales to 408x102 and is drawn 23 pixels from the top.
        const QPixmap scaled = m_picture.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter.drawPixmap((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled);
        return;
    }
    QFont title(QStringLiteral("Tahoma"));
    title.setPixelSize(36);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Cryoledger"));
}

void TSplashForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    setBusyCursor(true);
}

void TSplashForm::hideEvent(QHideEvent *event)
{
    setBusyCursor(false);
    QWidget::hideEvent(event);
}

void TSplashForm::centreOnScreen()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame(QPoint(0, 0), size());
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

// The override cursor is a stack; keep exactly one entry per visible splash.
void TSplashForm::setBusyCursor(bool busy)
{
    if (busy == m_busyCursor)
        return;
    m_busyCursor = busy;
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

SplashGuard::SplashGuard()
    : m_splash(new TSplashForm)
{
    m_splash->showAndPaint();
}

SplashGuard::~SplashGuard()
{
    m_splash->close();
    delete m_splash;
}
