#pragma once

#include "platform/DialogHost.h"
#include "platform/Resource.h"

#include <QDialog>
#include <QLabel>
#include <QMap>
#include <QPlainTextEdit>

class QPushButton;
class QScrollArea;

// A static text control. It shows the text the program gave it exactly, and gives it back so.
// A line of route numbers ("3,14,36") may break after any comma, where the toolkit sees one
// unbreakable word.
class StaticWidget : public QLabel {
    Q_OBJECT
public:
    explicit StaticWidget(QWidget* parent);
    void SetStaticText(const QString& text);
    const QString& StaticText() const { return m_text; }

signals:
    void TextChanged();

private:
    QString m_text;
};

// A text area the user reads and cannot change: a route's stops, a trip's answer. Whatever its
// length, every line can be reached: it scrolls with the wheel, the keys (arrows, Page Up and
// Down, Home, End) and by dragging its text with the stylus or a finger. Words wrap at its width.
class ScrollTextWidget : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ScrollTextWidget(QWidget* parent);
    // Shows `text` ("\r\n" and "\n" end its lines) and keeps it as given.
    void SetText(const QString& text);
    const QString& Text() const { return m_text; }

private:
    QString m_text;
};

// The full-screen window of a dialog: the caption strip with its OK button on top, the client
// area with the template's controls below (scrolled when the window is smaller than it).
class DialogWindow : public QDialog {
    Q_OBJECT
public:
    DialogWindow(DialogHost& owner, const platform::DialogTemplate& dlg, QWidget* parent);

    void SetCaption(const QString& caption);
    QString Caption() const;
    QWidget* Control(int id) const;
    QPushButton* OkButton() const { return m_ok; }
    QWidget* Client() const { return m_client; }
    // Puts `body` below the caption strip in place of the template's controls, filling the
    // window: a dialog whose content is one picture that scrolls itself. The window owns it.
    void SetBody(QWidget* body);

    // Places control `id` at `rect` (dialog units) and, for buttons and static controls, sets
    // its text and picture from `control`.
    void ApplyTemplate(const platform::ControlTemplate& control, bool setText);
    // Lays the controls out in the client area, from their template rectangles:
    // - a label one line high keeps its text on one line, growing to the text's width;
    // - a bordered field one line high wraps its text to as many lines as it needs, and every
    //   control below it moves down by as much;
    // - a text area (a multi-line edit box, a bordered or scrolling text) takes the rest of the
    //   window: its width when that is larger than the template's, and its height down to the
    //   bottom margin, never fewer than a few lines; a handheld-sized window shows the whole
    //   dialog, a larger one more of the text.
    void FitClient();
    QRect ToPixels(const QRect& dialogUnits) const;

    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* CreateControl(const platform::ControlTemplate& control);

    DialogHost& m_owner;
    QLabel* m_caption = nullptr;
    QPushButton* m_ok = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_client = nullptr;
    QMap<int, QWidget*> m_controls; // first control of each id, in template order
    int m_baseX = 1;                // average character width of the dialog font
    int m_baseY = 1;                // character height of the dialog font
    bool m_fitting = false;
};
