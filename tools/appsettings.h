#pragma once

#include <QFont>
#include <QSettings>
#include <QString>
#include <QStringList>

// The user's lasting choices, with their keys and defaults in one place: the
// window, the settings dialog and the command line all read them here.
class AppSettings {
public:
    static constexpr int defaultFontSize = 12;
    static constexpr int minFontSize = 6;
    static constexpr int maxFontSize = 72;
    static constexpr int defaultRecentFileCount = 8;
    static constexpr int maxRecentFileCount = 30;

    AppSettings();

    // The monospace font of the pages and the lists beside them. A stored
    // family that is no longer installed gives way to the default one.
    QFont pageFont() const;
    void setPageFont(const QString& family, int pointSize);
    // The first installed of the fonts the pages were designed with, else the
    // system's fixed-pitch font; defaultFontSize points.
    static QFont defaultPageFont();

    // How many recently opened files the 文件 menu lists.
    int recentFileCount() const;
    void setRecentFileCount(int count);
    // The files opened last, newest first, as many as recentFileCount().
    QStringList recentFiles() const;
    // Puts `path` (made absolute) first, once, and keeps recentFileCount().
    void addRecentFile(const QString& path);
    void removeRecentFile(const QString& path);

    // Whether a save first writes the checksum computed from the file into
    // the optional header (an edit of its own, undoable). Off: a save writes
    // the bytes as they are.
    bool updateChecksumOnSave() const;
    void setUpdateChecksumOnSave(bool on);

    // The interface language as a locale name ("zh_CN"): the one chosen, else
    // the one the locale asks for (localeLanguage()).
    QString language() const;
    void setLanguage(const QString& locale);
    static QString defaultLanguage();

    // The main window's docks as saveState() wrote them; empty at first.
    QByteArray windowState() const;
    void setWindowState(const QByteArray& state);

private:
    QSettings settings;
};
