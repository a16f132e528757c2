#pragma once

#include <QObject>
#include <QString>

class AppContext;
class HttpClient;
class QAction;
class TFm;
class UserInterface;

// "Tools" / "Language": the five language commands over one routine, and the
// fetching of missing language text files from the update server.
class LanguageMenu : public QObject
{
    Q_OBJECT

public:
    LanguageMenu(AppContext &app, TFm &window, UserInterface &ui, QObject *parent = nullptr);
    ~LanguageMenu() override;

    void English1Click() { chooseLanguage(1); }
    void Swedish1Click() { chooseLanguage(2); }
    void Espaol1Click() { chooseLanguage(3); }
    void Franais1Click() { chooseLanguage(4); }
    void German1Click() { chooseLanguage(5); }

    bool DownloadBabel_en() { return downloadBabel(1); }
    bool DownloadBabel_se() { return downloadBabel(2); }
    bool DownloadBabel_es() { return downloadBabel(3); }
    bool DownloadBabel_fr() { return downloadBabel(4); }
    bool DownloadBabel_de() { return downloadBabel(5); }
    // All five files; true when all arrived, after which the program must
    // end (the caller ends it in every case).
    bool DownloadBabelPack();

    // Ticks the item of the language (1 to 5) and unticks the others.
    void tick(int language);
    QAction *item(int language) const;

private:
    // Fetches the file when missing, stores the choice, ticks it and asks for a restart.
    void chooseLanguage(int language);
    bool downloadBabel(int language);
    void showUnableToDownload(const QString &detail);

    AppContext &m_app;
    TFm &m_window;
    UserInterface &m_ui;
};
