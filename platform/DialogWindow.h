#pragma once

#include "platform/DialogHost.h"
#include "platform/Resource.h"

#include <QDialog>
#include <QLabel>
#include <QMap>

class QPushButton;
class QScrollArea;

// A static text control. A label one line high keeps its text on one line and grows to the
// text's width, so that a short label is never cut; taller ones wrap their words.
class StaticWidget : public QLabel {
    Q_OBJECT
public:
    explicit StaticWidget(QWidget* parent);
    void SetStaticText(const QString& text);
    void SetTemplateRect(const QRect& pixels);
    // A text area may be made shorter than its template so that it ends inside the window.
    void SetHeightLimit(int height);
    const QRect& TemplateRect() const { return m_templateRect; }

private:
    void Fit();
    QRect m_templateRect;
    int m_heightLimit = -1;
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

    // Places control `id` at `rect` (dialog units) and, for buttons and static controls, sets
    // its text and picture from `control`.
    void ApplyTemplate(const platform::ControlTemplate& control, bool setText);
    // Sizes the client area to hold every control. A text area (multi-line edit box or bordered
    // text) that would reach below the window is shortened to end inside it, down to a few lines,
    // so that a handheld-sized window shows the whole dialog without scrolling.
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
};
