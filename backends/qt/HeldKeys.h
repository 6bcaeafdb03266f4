#pragma once

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QObject>

class Control;
class Form;

// Hands the keys that press controls (Return, the keypad's Enter, Space) to
// the form's keyboard rules, which decide what they do (core/Keyboard.h),
// in every window of the program: the error box's OK included. Installed on
// the application, it judges each key event once, at the widget with the
// focus that it reaches, and stops it there when the rules took it.
//
// What it adds is the platform's word for a repeat. The X server repeats a
// held key either as further presses with no release between them, which
// the rules know for repeats, or as release and press pairs that share one
// time stamp, which Qt does not reliably mark as repeats: such a press is
// one here. And releases are read from the X events themselves: while the
// error box is up, Qt drops every key event bound for the window behind it,
// and the release of the key whose press opened the box goes there; such a
// release reaches the rules before the key's next press. So does one made
// while another program had the keyboard grabbed, which the X server's
// own state of the keys shows when the keyboard comes back.
class HeldKeys : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    explicit HeldKeys(Form& form, QObject* parent = nullptr);
    ~HeldKeys() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct State
    {
        bool down = false;
        quint64 releasedAt = 0;
        // The X key code of its last press, which the X release names.
        quint32 scanCode = 0;
        // Released on the X server, a release that Qt may never deliver.
        bool releasedUnseen = false;
    };
    // Tells the rules that the key came up; returns whether they took it.
    bool released(int qtKey, State& state, quint64 timestamp, Control* target);
    // A key held here that the X server has up was released out of our
    // sight: its release goes to the rules before its next press.
    void releaseKeysUpOnTheServer();
    // The game's control that the widget shows, or nullptr.
    Control* controlOf(const QWidget* widget) const;

    Form& m_form;
    QHash<int, State> m_keys;
};
