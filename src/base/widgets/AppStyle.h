#pragma once

#include <QFont>
#include <QProxyStyle>

// The program's look on top of the platform style: password boxes mask each
// typed character with "*".
class AppStyle : public QProxyStyle
{
    Q_OBJECT

public:
    using QProxyStyle::QProxyStyle;

    // The font of the record pages' controls.
    static QFont tahomaFont(int pixelSize)
    {
        QFont font{QStringLiteral("Tahoma")};
        font.setPixelSize(pixelSize);
        return font;
    }

    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};
