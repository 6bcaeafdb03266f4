#pragma once

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QObject>

// A key held down presses once. The X server repeats a held key, either as
// further presses with no release between them or as release and press pairs
// that share one time stamp, and Qt does not reliably mark either as a
// repeat. Installed on the application, this filter drops every repeated
// press of the keys that press buttons, in every window of the program,
// before any widget sees it.
//
// Releases are also read from the X events themselves: while the error box
// is up, Qt drops every key event bound for the window behind it, and the
// release of the key whose press opened the box goes there.
class HeldKeys : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    explicit HeldKeys(QObject* parent = nullptr);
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
    };
    void released(State& state, quint64 timestamp);

    QHash<int, State> m_keys;
};
